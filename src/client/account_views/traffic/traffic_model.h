#pragma once

// The traffic log's state apart from its widgets: the panel's daily records,
// oldest first, and what the chart draws of them.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/api/api_client.h"
#include "base/json_io.h"

struct TrafficRecord {
  long long recordAt = 0;
  long long upload = 0;
  long long download = 0;
  [[nodiscard]] long long total() const { return upload + download; }
  // Members that are absent, null or not integers count as 0.
  static TrafficRecord fromJson(const Json& json);
};

struct TrafficChartData {
  struct Bar {
    double uploadGb = 0;
    double totalGb = 0;
    // Under the bar; empty where only every other bar is labelled.
    QString label;
    QString tooltip;
  };
  std::vector<Bar> bars;
  // The value axis runs from 0 to this many GB; grid lines at each quarter.
  double top = 0.1;
  // The rod's width in pixels.
  int barWidth = 20;

  static constexpr int kDays = 14;
  // The last 14 of `records` (oldest first).
  static TrafficChartData from(const std::vector<TrafficRecord>& records);
};

namespace TrafficRules {
// "MM-dd" of the record's local date; "-" without one.
[[nodiscard]] QString formatDate(long long recordAt);
}  // namespace TrafficRules

class TrafficModel final : public QObject {
  Q_OBJECT
 public:
  explicit TrafficModel(std::function<QCoro::Task<ApiResponse>()> getTrafficLog = {}, QObject* parent = nullptr);

  [[nodiscard]] bool loading() const { return loading_; }
  // Oldest first.
  [[nodiscard]] const std::vector<TrafficRecord>& records() const { return records_; }

  // A failed answer keeps the records shown. Never fails.
  QCoro::Task<> load();

 Q_SIGNALS:
  void changed();

 private:
  std::function<QCoro::Task<ApiResponse>()> getTrafficLog_;
  bool loading_ = true;
  std::vector<TrafficRecord> records_;
};
