#pragma once

// The dashboard's traffic usage card: the traffic since the proxy started, a
// donut of upload and download and two lines of figures.

#include <QString>
#include <QWidget>

class DonutChart;
class ThemedLabel;

class TrafficUsage final : public QWidget {
  Q_OBJECT
 public:
  explicit TrafficUsage(QWidget* parent = nullptr);
  [[nodiscard]] DonutChart* chart() const { return chart_; }
  [[nodiscard]] QWidget* legend() const { return legend_; }
  [[nodiscard]] QString upText() const;
  [[nodiscard]] QString downText() const;

 private:
  DonutChart* chart_;
  QWidget* legend_;
  ThemedLabel* upValue_;
  ThemedLabel* upUnit_;
  ThemedLabel* downValue_;
  ThemedLabel* downUnit_;
};
