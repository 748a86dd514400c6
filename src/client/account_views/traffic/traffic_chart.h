#pragma once

// The traffic log's chart: one stacked bar per day (upload below, download on
// top, in GB), the value axis in GB with a grid line at each quarter, the
// dates under the bars (rounded rod tops) and a tooltip with the day's figures on hover.
// The chart itself lives in the chart module, loaded when the first chart is built.

#include <QWidget>

#include "account_views/traffic/traffic_model.h"

namespace chart_runtime {
class TrafficPlot;
}

class TrafficChart final : public QWidget {
  Q_OBJECT
 public:
  explicit TrafficChart(QWidget* parent = nullptr);
  void setData(TrafficChartData data);
  [[nodiscard]] const TrafficChartData& data() const { return data_; }
  // The chart module's plot; null when the module cannot be loaded.
  [[nodiscard]] chart_runtime::TrafficPlot* plot() const { return plot_; }

 private:
  void applyTheme();

  TrafficChartData data_;
  chart_runtime::TrafficPlot* plot_ = nullptr;
};
