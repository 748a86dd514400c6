#pragma once

// The entry of the chart module (norvale_chart, Qt Charts): the traffic log's
// chart loads it when the first chart is built (account_views/traffic/traffic_chart.h),
// so start-up does not map the chart library and the graphics libraries it
// brings with it.

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

class QWidget;

namespace chart_runtime {

// One day: the upload share below, the download share on top, in GB.
struct Bar {
  double uploadGb = 0;
  double totalGb = 0;
  // Under the bar; empty where it is left out.
  QString label;
  QString tooltip;
};

struct Data {
  std::vector<Bar> bars;
  // The value axis runs from 0 to this; a grid line at each quarter.
  double top = 0.1;
  // The rod's width in pixels.
  int barWidth = 1;
};

// The colours, the labels' font and the measures the chart is drawn with.
struct Look {
  QColor card;
  QColor download;
  QColor upload;
  QColor labels;
  QColor grid;
  QFont labelFont;
  int dateGap = 0;
  double rodCorner = 0;
};

class TrafficPlot {
 public:
  virtual ~TrafficPlot() = default;
  // The chart itself; its parent owns it, and deleting it deletes the plot.
  [[nodiscard]] virtual QWidget* widget() = 0;
  virtual void setData(Data data) = 0;
  virtual void setLook(Look look) = 0;
};

// TrafficPlot* norvale_chart_create(QWidget* parent)
inline constexpr const char* kCreatePlot = "norvale_chart_create";
using CreatePlot = TrafficPlot* (*)(QWidget*);

}  // namespace chart_runtime
