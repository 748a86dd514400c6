/*
 * Turns item values into arc angles, and two data sets into the one between them. Blending runs on
 * a logarithmic scale, while donutRing divides the circle by the plain values it is given.
 */
#include "widgets/donut/donut_geometry.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "widgets/theme/theme.h"

namespace {
constexpr double kLogFloor = 0.1;
constexpr double kLogBaseInv = 1 / std::numbers::ln10;
}  // namespace

DonutChartData DonutChartData::stored(double stored, const DonutChartData& colored) {
  DonutChartData data = colored;
  data.value_ = stored;
  return data;
}

QColor DonutChartData::color() const { return role_ ? theme().scheme().*role_ : color_; }

QString DonutChartData::toString() const {
  return QStringLiteral("DonutChartData{_value: %1}").arg(value_);
}

size_t qHash(const DonutChartData& data, size_t seed) {
  return ::qHash(data.value(), seed) ^ ::qHash(data.color().rgba64(), seed);
}

// Meets the floor without a step: 0.1 gives 0, 1 gives 1, 100 gives 3. Zero never reaches the
// logarithm.
double donutLogTransform(double value) {
  return value < kLogFloor ? 0 : std::log(value) * kLogBaseInv + 1;
}

std::vector<DonutChartData> interpolateDonut(const std::vector<DonutChartData>& from,
                                             const std::vector<DonutChartData>& to, double t) {
  // Items pair up by index, so sets of unequal size jump straight to the target.
  if (to.empty() || to.size() != from.size()) return to;
  std::vector<DonutChartData> out;
  out.reserve(to.size());
  for (std::size_t i = 0; i < to.size(); ++i) {
    const double a = donutLogTransform(from[i].value());
    const double b = donutLogTransform(to[i].value());
    const double x = a + (b - a) * t;
    // Undoes the transform: halfway from 1 to 100, x is 2 and the value 10. The colour is the
    // target's from the start.
    out.push_back(DonutChartData::stored(x <= 0 ? 0 : std::pow(10.0, x - 1), to[i]));
  }
  return out;
}

DonutRing donutRing(const std::vector<DonutChartData>& data, const QSizeF& size, double stroke) {
  DonutRing ring;
  double total = 0;
  for (const auto& item : data) total += item.value();
  // Measured along the middle of the stroke, so the outer edge stays inside: 100 by 80 with stroke
  // 10 gives 70.
  ring.diameter = 2 * (std::min(size.width() / 2, size.height() / 2) - stroke / 2);
  // asin needs stroke ≤ diameter; a smaller ring has no room for its stroke.
  if (data.empty() || !(total > 0) || !(stroke > 0) || !(ring.diameter > stroke)) return ring;
  const double n = static_cast<double>(data.size());
  // Before the factor, this is the angle at which neighbouring round caps just touch, their
  // centres one stroke apart.
  ring.gap = 2 * std::asin(stroke / ring.diameter) * donut_metrics::kGapFactor;
  const double share = 2 * std::numbers::pi - n * ring.gap;
  if (!(share > 0)) return ring;  // the gaps alone would close the ring
  // Half a gap past twelve o'clock.
  double start = -std::numbers::pi / 2 + ring.gap / 2;
  for (const auto& item : data) {
    const double sweep = item.value() / total * share;
    if (!(sweep > 0)) continue;
    ring.arcs.push_back({start, sweep, item.color()});
    start += sweep + ring.gap;
  }
  return ring;
}
