#pragma once

// A ring of coloured arcs, one per item, each as long as its share of the
// total. A new data set moves the arcs from the old shares to the new ones over
// the duration, on a logarithmic scale, so very different sizes change evenly.
//
//   auto* chart = new DonutChart({{up, &ColorScheme::primary}, {down, &ColorScheme::tertiary}}, 300ms);
//   chart->setData({{up2, &ColorScheme::primary}, {down2, &ColorScheme::tertiary}});   // animates
//
// Items coloured by a scheme role follow theme changes.

#include <QWidget>
#include <chrono>
#include <vector>

#include "widgets/donut/donut_geometry.h"

class AnimationController;

class DonutChart final : public QWidget {
  Q_OBJECT
 public:
  DonutChart(std::vector<DonutChartData> data, std::chrono::milliseconds duration,
             QWidget* parent = nullptr);

  // Every new data set restarts the change from the one shown before.
  void setData(std::vector<DonutChartData> data);
  [[nodiscard]] const std::vector<DonutChartData>& data() const { return data_; }
  // The items as painted now.
  [[nodiscard]] std::vector<DonutChartData> shownData() const;
  [[nodiscard]] double progress() const;
  [[nodiscard]] DonutRing ringNow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<DonutChartData> oldData_;
  std::vector<DonutChartData> data_;
  AnimationController* controller_;
};
