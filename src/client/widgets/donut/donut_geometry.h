#pragma once

// Geometry of the donut chart, free of any widget: the base-10 logarithmic
// interpolation between two data sets and the arcs of a ring with gaps.
//
//   const auto data = interpolateDonut(oldData, newData, 0.5);
//   for (const auto& arc : donutArcs(data, {120, 120}, 10)) { ... }

#include <QColor>
#include <QSizeF>
#include <QString>
#include <vector>

#include "color/color_scheme.h"
#include "widgets/theme/donut_metrics.h"

// One item of the chart. It keeps the given value + 1, so a zero still shows.
// Its colour is either fixed or a role of the theme's scheme, read whenever it
// is painted (so the chart follows a theme change without a new data set).
class DonutChartData {
 public:
  DonutChartData(double value, const QColor& color) : value_(value + 1), color_(color) {}
  DonutChartData(double value, QColor ColorScheme::*role) : value_(value + 1), role_(role) {}
  // An item holding `stored` as it is (interpolated items), coloured as `colored`.
  [[nodiscard]] static DonutChartData stored(double stored, const DonutChartData& colored);
  [[nodiscard]] static DonutChartData stored(double stored, const QColor& color) {
    return DonutChartData::stored(stored, DonutChartData(0, color));
  }

  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] QColor color() const;
  [[nodiscard]] QString toString() const;
  bool operator==(const DonutChartData& other) const = default;

 private:
  DonutChartData() = default;
  double value_ = 0;
  QColor color_;
  QColor ColorScheme::*role_ = nullptr;
};

[[nodiscard]] size_t qHash(const DonutChartData& data, size_t seed = 0);

// 0 below 0.1, else log10(v) + 1.
[[nodiscard]] double donutLogTransform(double value);

// The data shown at progress t of a change from `from` to `to`: item by item on
// the logarithmic scale when both have the same number of items, else `to`.
[[nodiscard]] std::vector<DonutChartData> interpolateDonut(const std::vector<DonutChartData>& from,
                                                           const std::vector<DonutChartData>& to,
                                                           double t);

// One arc of the ring: angles in radians, clockwise on screen from the positive x axis.
struct DonutArc {
  double start = 0;
  double sweep = 0;
  QColor color;
};

struct DonutRing {
  double diameter = 0;  // of the stroke's centre line
  double gap = 0;       // angle between neighbouring arcs
  std::vector<DonutArc> arcs;
};

// The ring for `data` in a box of `size` with stroke width `stroke`. A ring too
// small for its stroke or its gaps draws nothing.
[[nodiscard]] DonutRing donutRing(const std::vector<DonutChartData>& data, const QSizeF& size,
                                  double stroke);
