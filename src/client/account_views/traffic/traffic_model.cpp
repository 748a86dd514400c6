/*
 * Loads the daily traffic log, keeps it sorted by time and derives the chart's bars from it.
 * TrafficModel::load turns the answer into records, and TrafficChartData::from relies on their
 * order when it takes the newest from the end.
 */
#include "account_views/traffic/traffic_model.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account_views/account_load.h"
#include "account_views/account_text.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

constexpr double kGb = 1024.0 * 1024.0 * 1024.0;
constexpr double kMinTop = 0.1;
constexpr double kHeadroom = 1.2;
constexpr std::size_t kWideUpTo = 10;
constexpr std::size_t kAllLabelsBelow = 8;

long long member(const Json& json, const char* key) {
  if (!json.is_object()) return 0;
  // The type is tested before get, so a string or null in the answer yields 0 rather than an
  // exception.
  const auto found = json.find(key);
  return found != json.end() && found->is_number_integer() ? found->get<long long>() : 0;
}

}  // namespace

TrafficRecord TrafficRecord::fromJson(const Json& json) {
  return {member(json, "record_at"), member(json, "u"), member(json, "d")};
}

namespace TrafficRules {
QString formatDate(long long recordAt) { return account_text::formatTime(recordAt, QStringLiteral("MM-dd")); }
}  // namespace TrafficRules

TrafficChartData TrafficChartData::from(const std::vector<TrafficRecord>& records) {
  TrafficChartData data;
  const std::size_t count = std::min<std::size_t>(records.size(), kDays);
  // With 20 records count is 14 and the walk starts at index 6; with 5 it starts at the beginning.
  const auto first = records.end() - static_cast<std::ptrdiff_t>(count);
  double largest = 0;
  std::size_t index = 0;
  for (auto it = first; it != records.end(); ++it, ++index) {
    const double total = static_cast<double>(it->total()) / kGb;
    largest = std::max(largest, total);
    const QString date = TrafficRules::formatDate(it->recordAt);
    Bar bar;
    bar.uploadGb = static_cast<double>(it->upload) / kGb;
    bar.totalGb = total;
    // Seven bars are all labelled; with eight, only those at 0, 2, 4 and 6 are.
    bar.label = count < kAllLabelsBelow || index % 2 == 0 ? date : QString();
    bar.tooltip = date + QStringLiteral("\n上行: ") + account_text::formatBytes(it->upload) + QStringLiteral("\n下行: ") +
                  account_text::formatBytes(it->download) + QStringLiteral("\n合计: ") +
                  account_text::formatBytes(it->total());
    data.bars.push_back(bar);
  }
  // A largest day of 5 GB gives a top of 6; one of 0.05 GB, or no records, gives 0.1, so the axis
  // never has zero length.
  data.top = largest < kMinTop ? kMinTop : largest * kHeadroom;
  data.barWidth =
      count <= kWideUpTo ? metrics::kAccountTrafficWideBar : metrics::kAccountTrafficNarrowBar;
  return data;
}

TrafficModel::TrafficModel(std::function<QCoro::Task<ApiResponse>()> getTrafficLog, QObject* parent)
    : QObject(parent), getTrafficLog_(getTrafficLog ? std::move(getTrafficLog) : [] { return UserApi::getTrafficLog(); }) {}

QCoro::Task<> TrafficModel::load() {
  // loading_ cannot serve as this guard: it is true from construction, before any load has begun.
  if (running_) co_return;
  QPointer<TrafficModel> self(this);
  running_ = true;
  loading_ = true;
  Q_EMIT changed();
  std::optional<QString> failure;
  try {
    auto call = getTrafficLog_();
    const ApiResponse answer = co_await std::move(call);
    if (!self) co_return;
    failure = account_load::failureOf(answer, account_load::Shape::array);
    if (!failure) {
      records_.clear();
      for (const auto& item : answer.data) records_.push_back(TrafficRecord::fromJson(item));
      // Days with equal times keep the order of the answer.
      std::stable_sort(records_.begin(), records_.end(),
                       [](const TrafficRecord& a, const TrafficRecord& b) { return a.recordAt < b.recordAt; });
      loaded_ = true;
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  // Repeated here because the catch block can also be reached after the wait, when the model may
  // be gone.
  if (!self) co_return;
  if (failure) accelLog(QStringLiteral("加载流量日志失败: ") + *failure);
  error_ = loaded_ ? std::nullopt : failure;
  // Both flags are cleared before changed, so a slot may start the next load at once.
  running_ = false;
  loading_ = false;
  Q_EMIT changed();
  if (failure && loaded_) Q_EMIT reloadFailed(account_load::reloadFailed(*failure));
}
