#pragma once

// "流量明细": how the panel counts traffic, a chart of the latest days and
// every record, newest first. Loads when first shown and on refresh.

#include "account_views/account_page.h"
#include "account_views/traffic/traffic_model.h"

class QVBoxLayout;
class TrafficChart;
class LoadFailure;

class TrafficView final : public AccountModelPage<TrafficModel> {
  Q_OBJECT
 public:
  explicit TrafficView(QWidget* parent = nullptr);
  explicit TrafficView(std::function<QCoro::Task<ApiResponse>()> getTrafficLog, QWidget* parent = nullptr);

  [[nodiscard]] TrafficChart* chart() const { return chart_; }
  // The rows of the list, newest first: date, upload, download, total.
  [[nodiscard]] std::vector<QStringList> rows() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void sync();

  TrafficChart* chart_ = nullptr;
  LoadFailure* failure_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  bool started_ = false;
};
