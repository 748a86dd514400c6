#pragma once

// The state cells of the runtime state: one per observed field of AppState.
// `xxxProvider()` gives the process-wide cell; watch it with cells::watch or
// cells::Scope, change it with set, update or its own operations.

#include <QSizeF>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/fixed_list.h"
#include "common/one_shot_timers.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "providers/field_cell.h"

class RealTunEnable final : public AppStateCell<bool, &AppState::realTunEnable> {
 public:
  RealTunEnable() : AppStateCell(QStringLiteral("realTunEnableProvider")) {}
};

class Logs final : public AppStateCell<FixedList<Log>, &AppState::logs> {
 public:
  static constexpr std::chrono::milliseconds kAppLogThrottle{300};
  Logs() : AppStateCell(QStringLiteral("logsProvider")) {}
  ~Logs() override;
  // A kernel log line: URLs in it lose their query, fragment and user info.
  void addLog(Log log);
  // A line of the client's own log: appended in place at once; watchers hear
  // of it within the throttle window, not only with the next kernel line.
  void addAppLog(Log log);

 private:
  std::unique_ptr<PendingTimer> appLogNotice_;
};

class Requests final : public AppStateCell<FixedList<TrackerInfo>, &AppState::requests> {
 public:
  Requests() : AppStateCell(QStringLiteral("requestsProvider")) {}
  void addRequest(TrackerInfo info);
};

class Providers final : public AppStateCell<std::vector<ExternalProvider>, &AppState::providers> {
 public:
  Providers() : AppStateCell(QStringLiteral("providersProvider")) {}
  // Replaces the provider of the same name; one that is not listed is not added.
  // Reaches GlobalState whether or not anything watches the cell.
  void setProvider(const std::optional<ExternalProvider>& provider);
};

class SystemBrightness final : public AppStateCell<Brightness, &AppState::brightness> {
 public:
  SystemBrightness() : AppStateCell(QStringLiteral("systemBrightnessProvider")) {}
};

class Traffics final : public AppStateCell<FixedList<Traffic>, &AppState::traffics> {
 public:
  Traffics() : AppStateCell(QStringLiteral("trafficsProvider")) {}
  void addTraffic(Traffic traffic);
  // Always a change, even when already empty.
  void clear();
};

class TotalTraffic final : public AppStateCell<Traffic, &AppState::totalTraffic> {
 public:
  TotalTraffic() : AppStateCell(QStringLiteral("totalTrafficProvider")) {}
};

class LocalIp final : public AppStateCell<std::optional<QString>, &AppState::localIp> {
 public:
  LocalIp() : AppStateCell(QStringLiteral("localIpProvider")) {}
};

class RunTime final : public AppStateCell<std::optional<std::int64_t>, &AppState::runTime> {
 public:
  RunTime() : AppStateCell(QStringLiteral("runTimeProvider")) {}
};

class ViewSize final : public AppStateCell<QSizeF, &AppState::viewSize> {
 public:
  ViewSize() : AppStateCell(QStringLiteral("viewSizeProvider")) {}
};

class SideWidth final : public AppStateCell<double, &AppState::sideWidth> {
 public:
  SideWidth() : AppStateCell(QStringLiteral("sideWidthProvider")) {}
};

class Init final : public AppStateCell<bool, &AppState::isInit> {
 public:
  Init() : AppStateCell(QStringLiteral("initProvider")) {}
};

class CurrentPageLabel final : public AppStateCell<PageLabel, &AppState::pageLabel> {
 public:
  CurrentPageLabel() : AppStateCell(QStringLiteral("currentPageLabelProvider")) {}
};

class SortNum final : public AppStateCell<int, &AppState::sortNum> {
 public:
  SortNum() : AppStateCell(QStringLiteral("sortNumProvider")) {}
  // Raises the counter by one; gives the value before.
  int add();
};

class CheckIpNum final : public AppStateCell<int, &AppState::checkIpNum> {
 public:
  CheckIpNum() : AppStateCell(QStringLiteral("checkIpNumProvider")) {}
  int add();
};

// Blocks the back action while any holder blocks it: each `block` needs its
// own `unblock`, so overlapping holders cannot release each other's block.
class BackBlock final : public AppStateCell<bool, &AppState::backBlock> {
 public:
  BackBlock() : AppStateCell(QStringLiteral("backBlockProvider")) {}
  void block();
  // An unblock without a block does nothing.
  void unblock();
  [[nodiscard]] int holders() const { return holders_; }
  // Drops every block (state reset).
  void reset();

 private:
  int holders_ = 0;
};

class Loading final : public AppStateCell<bool, &AppState::loading> {
 public:
  static constexpr std::chrono::milliseconds kMinimumShowing{1000};
  Loading() : AppStateCell(QStringLiteral("loadingProvider")) {}
  ~Loading() override;
  void start();
  // Hides at once, or once the indicator has shown for a second; a start in
  // between keeps it shown.
  void stop();

 private:
  std::optional<DateTime> startedAt_;
  std::vector<std::unique_ptr<PendingTimer>> hideTimers_;
};

class Version final : public AppStateCell<int, &AppState::version> {
 public:
  Version() : AppStateCell(QStringLiteral("versionProvider")) {}
};

class Groups final : public AppStateCell<std::vector<Group>, &AppState::groups> {
 public:
  Groups() : AppStateCell(QStringLiteral("groupsProvider")) {}
};

class DelayDataSource final
    : public AppStateCell<DelayMap, &AppState::delayMap> {
 public:
  DelayDataSource() : AppStateCell(QStringLiteral("delayDataSourceProvider")) {}
  // Records one result; the same value again changes nothing.
  void setDelay(const Delay& delay);
  // Results that arrived together: stored in place, one change for all of them.
  void setDelays(const std::vector<Delay>& delays);
  // As above; the names of new entries are moved into the store.
  void setDelays(std::vector<Delay>&& delays);
};

// The kernel connection status.
class CoreStatusCell final : public AppStateCell<CoreStatus, &AppState::coreStatus> {
 public:
  CoreStatusCell() : AppStateCell(QStringLiteral("coreStatusProvider")) {}
};

// Keyed cells: one entry of a map field each. An empty value removes the entry
// (the query keeps its key).
class Query final : public cells::StateCell<QString> {
 public:
  explicit Query(QueryTag tag);
  [[nodiscard]] QueryTag tag() const { return tag_; }

 protected:
  const QString& current() override;
  void store(QString next) override;

 private:
  QueryTag tag_;
};

class SelectedItem final : public cells::StateCell<QString> {
 public:
  explicit SelectedItem(QString key);

 protected:
  const QString& current() override;
  void store(QString next) override;

 private:
  QString key_;
};

class SelectedItems final : public cells::StateCell<std::set<QString>> {
 public:
  explicit SelectedItems(QString key);

 protected:
  const std::set<QString>& current() override;
  void store(std::set<QString> next) override;

 private:
  QString key_;
};

RealTunEnable& realTunEnableProvider();
Logs& logsProvider();
Requests& requestsProvider();
Providers& providersProvider();
SystemBrightness& systemBrightnessProvider();
Traffics& trafficsProvider();
TotalTraffic& totalTrafficProvider();
LocalIp& localIpProvider();
RunTime& runTimeProvider();
ViewSize& viewSizeProvider();
SideWidth& sideWidthProvider();
Init& initProvider();
CurrentPageLabel& currentPageLabelProvider();
SortNum& sortNumProvider();
CheckIpNum& checkIpNumProvider();
BackBlock& backBlockProvider();
Loading& loadingProvider();
Version& versionProvider();
Groups& groupsProvider();
DelayDataSource& delayDataSourceProvider();
CoreStatusCell& coreStatusProvider();
// One cell per argument.
Query& queryProvider(QueryTag tag);
SelectedItem& selectedItemProvider(const QString& key);
SelectedItems& selectedItemsProvider(const QString& key);
