#pragma once

// The traffic log's chart: one stacked bar per day (upload below, download on
// top, in GB), the value axis in GB with a grid line at each quarter, the
// dates under the bars (rounded rod tops) and a tooltip with the day's figures on hover.

#include <QWidget>

#include "account_views/traffic/traffic_model.h"

class QChart;
class QChartView;
class QBarSet;
class QStackedBarSeries;
class QValueAxis;
class QBarCategoryAxis;

class TrafficChart final : public QWidget {
  Q_OBJECT
 public:
  explicit TrafficChart(QWidget* parent = nullptr);
  void setData(TrafficChartData data);
  [[nodiscard]] const TrafficChartData& data() const { return data_; }
  [[nodiscard]] QChart* chart() const { return chart_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Rods;
  void applyTheme();
  void fitBarWidth();

  TrafficChartData data_;
  QChart* chart_;
  QChartView* view_;
  QStackedBarSeries* series_ = nullptr;
  QBarSet* upload_ = nullptr;
  QBarSet* download_ = nullptr;
  QValueAxis* values_ = nullptr;
  QBarCategoryAxis* dates_ = nullptr;
  Rods* rods_ = nullptr;
};
