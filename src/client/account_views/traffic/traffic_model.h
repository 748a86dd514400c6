#pragma once

// The traffic log's state apart from its widgets: the panel's daily records,
// oldest first, and what the chart draws of them.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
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
  // Why the log could not be loaded while none came yet; none otherwise.
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }

  // A failed answer keeps the records shown (and says so through
  // `reloadFailed`). Nothing while a load runs. Never fails.
  QCoro::Task<> load();

 Q_SIGNALS:
  void changed();
  // A reload failed while the records of an earlier answer stay shown.
  void reloadFailed(const QString& notice);

 private:
  std::function<QCoro::Task<ApiResponse>()> getTrafficLog_;
  bool loading_ = true;
  bool running_ = false;
  bool loaded_ = false;
  std::optional<QString> error_;
  std::vector<TrafficRecord> records_;
};
