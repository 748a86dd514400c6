#pragma once

// "流量明细": how the panel counts traffic, a chart of the latest days and
// every record, newest first. Loads when first shown and on refresh.

#include "account_views/account_page.h"
#include "account_views/traffic/traffic_model.h"

class TrafficChart;
class LoadFailure;

class TrafficView final : public AccountModelPage<TrafficModel> {
  Q_OBJECT
 public:
  explicit TrafficView(QWidget* parent = nullptr);
  explicit TrafficView(std::function<QCoro::Task<ApiResponse>()> getTrafficLog, QWidget* parent = nullptr);

  [[nodiscard]] TrafficChart* chart() const { return chart_; }
  // The rows of the list built now (those in sight), newest first: date, upload, download, total.
  [[nodiscard]] std::vector<QStringList> rows() const;
  [[nodiscard]] class LazyWidgetList* list() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void sync();
  // Where a record's row lies in the records' card: its first, its last (or both).
  static constexpr int kFirst = 1;
  static constexpr int kLast = 2;
  [[nodiscard]] int slotOf(int index) const;
  QWidget* recordRow(int index);

  TrafficChart* chart_ = nullptr;
  LoadFailure* failure_ = nullptr;
  class LazyWidgetList* list_ = nullptr;
  bool started_ = false;
};
