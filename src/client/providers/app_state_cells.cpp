/*
 * Holds the operations of the runtime-state cells that do more than a plain set, and the
 * process-wide cells themselves. A change goes one of two ways: a copy of the value is edited and
 * passed to set, or the stored value is written in place through field() and watchers are told
 * separately. Logs and Loading use timers to delay a notice or a hide. The keyed cells read and
 * write one entry of a map in AppState, and their providers make one cell per key on demand.
 */
#include "providers/app_state_cells.h"

#include <type_traits>
#include <utility>

#include "cells/key_text.h"
#include "base/url_safety.h"

namespace {

template <class T>
void append(cells::StateCell<FixedList<T>>& cell, T item) {
  auto copy = cell.value().copyWith();
  copy.add(std::move(item));
  cell.set(std::move(copy));
}

}  // namespace

// ---- Logs ----

Logs::~Logs() = default;

void Logs::addLog(Log log) {
  log.payload = redactUrls(log.payload);
  // The append below publishes the whole list, including lines addAppLog put in place, so a
  // waiting notice has nothing left to tell.
  appLogNotice_.reset();
  append(*this, std::move(log));
}

void Logs::addAppLog(Log log) {
  field().add(std::move(log));
  // One notice serves every line that arrives while it waits: lines at 0, 100 and 250 ms are all
  // told at 300 ms.
  if (appLogNotice_) return;
  appLogNotice_ = globalState().timers().start(kAppLogThrottle, [this] {
    // Empties the member before watchers run, so a line they add can start a new timer, and keeps
    // the timer object alive until this callback ends.
    auto notice = std::move(appLogNotice_);
    set(value().copyWith());
  });
}

void Requests::addRequest(TrackerInfo info) { append(*this, std::move(info)); }

void Traffics::addTraffic(Traffic traffic) { append(*this, std::move(traffic)); }

void Traffics::clear() {
  auto copy = value().copyWith();
  copy.clear();
  set(std::move(copy));
}

void Providers::setProvider(const std::optional<ExternalProvider>& provider) {
  if (!provider) return;
  const auto& providers = value();
  const auto it = std::find_if(providers.begin(), providers.end(),
                               [&provider](const ExternalProvider& p) { return p.name == provider->name; });
  if (it == providers.end()) return;
  auto copy = providers;
  // The iterator belongs to the original list, so it is turned into an index before it is used on
  // the copy.
  copy[static_cast<std::size_t>(it - providers.begin())] = *provider;
  set(std::move(copy));
}

int SortNum::add() {
  const int previous = value();
  set(previous + 1);
  return previous;
}

int CheckIpNum::add() {
  const int previous = value();
  set(previous + 1);
  return previous;
}

void BackBlock::block() {
  ++holders_;
  set(true);
}

void BackBlock::unblock() {
  // Keeps the count from going below zero, which would let a later block() end at 0 holders.
  if (holders_ == 0) return;
  --holders_;
  set(holders_ > 0);
}

void BackBlock::reset() {
  holders_ = 0;
  set(false);
}

// ---- Loading ----

Loading::~Loading() = default;

void Loading::start() {
  // Hides left over from earlier stops are dropped, and the new start time begins a fresh minimum
  // showing.
  hideTimers_.clear();
  startedAt_ = globalState().now();
  set(true);
}

void Loading::stop() {
  if (startedAt_) {
    // A stop 300 ms after the start leaves the indicator up and sets a timer for the other 700 ms.
    const auto elapsedMs = (globalState().now().microsecondsSinceEpoch() - startedAt_->microsecondsSinceEpoch()) / 1000;
    if (elapsedMs < kMinimumShowing.count()) {
      const auto seen = *startedAt_;
      hideTimers_.push_back(
          globalState().timers().start(std::chrono::milliseconds(kMinimumShowing.count() - elapsedMs), [this, seen] {
            // A start made since then has put another time here, and its indicator must not be
            // hidden by this older stop.
            if (startedAt_ == seen) set(false);
          }));
      return;
    }
  }
  set(false);
}

// ---- DelayDataSource ----

void DelayDataSource::setDelay(const Delay& delay) {
  auto& map = field();
  std::optional<int> stored;
  if (const auto outer = map.find(delay.url); outer != map.end()) {
    if (const auto inner = outer->second.find(delay.name); inner != outer->second.end()) stored = inner->second;
  }
  // A missing entry and an entry without a value both read as nullopt, so clearing an unknown
  // proxy adds nothing to the map.
  if (stored == delay.value) return;
  // Written in place: nothing outside GlobalState shares the map.
  map[delay.url][delay.name] = delay.value;
  // The write above bypasses set, so watchers have to be told here.
  notifyChanged();
}

namespace {

// Stores a batch in place; true when any value changed. `Delays` is a const or
// movable vector: names of new entries are copied or moved.
template <class Delays>
bool storeDelays(DelayMap& map, Delays&& delays) {
  bool changed = false;
  // Results of one test share their URL: look it up once per run of them.
  const QString* url = nullptr;
  DelayMap::mapped_type* slot = nullptr;
  for (auto& delay : delays) {
    // The slot is looked up again when the URL differs from the previous result's: URLs A, A, B, A
    // take three lookups. The pointer stays valid because only names are moved out of the batch,
    // not URLs.
    if (url == nullptr || *url != delay.url) {
      url = &delay.url;
      slot = &map[delay.url];
      if (slot->size() < delays.size()) slot->reserve(delays.size());
    }
    auto found = slot->find(delay.name);
    if (found == slot->end()) {
      // No value for a proxy without an entry is no change, as in setDelay.
      if (!delay.value) continue;
      if constexpr (std::is_const_v<std::remove_reference_t<decltype(delay)>>) {
        slot->emplace(delay.name, delay.value);
      } else {
        slot->emplace(std::move(delay.name), delay.value);
      }
    } else {
      if (found->second == delay.value) continue;
      found->second = delay.value;
    }
    changed = true;
  }
  return changed;
}

}  // namespace

void DelayDataSource::setDelays(const std::vector<Delay>& delays) {
  if (storeDelays(field(), delays)) notifyChanged();
}

void DelayDataSource::setDelays(std::vector<Delay>&& delays) {
  // A named rvalue reference is a non-const lvalue, so storeDelays picks the branch that moves the
  // names.
  if (storeDelays(field(), delays)) notifyChanged();
}

// ---- keyed cells ----

Query::Query(QueryTag tag) : StateCell(cells::memberText(QStringLiteral("queryProvider"), tag)), tag_(tag) {}

const QString& Query::current() {
  // current() returns a reference, so a missing entry needs an empty value that outlives the call.
  static const QString empty;
  const auto& map = globalState().appState.queryMap;
  const auto it = map.find(tag_);
  return it == map.end() ? empty : it->second;
}

void Query::store(QString next) { globalState().appState.queryMap[tag_] = std::move(next); }

SelectedItem::SelectedItem(QString key)
    : StateCell(cells::memberText(QStringLiteral("selectedItemProvider"), key)), key_(std::move(key)) {}

const QString& SelectedItem::current() {
  static const QString empty;
  const auto& map = globalState().appState.selectedItemMap;
  const auto it = map.find(key_);
  return it == map.end() ? empty : it->second;
}

void SelectedItem::store(QString next) {
  auto& map = globalState().appState.selectedItemMap;
  // Erasing reads back the same as storing an empty text, and keeps the map free of empty entries.
  if (next.isEmpty()) {
    map.erase(key_);
  } else {
    map[key_] = std::move(next);
  }
}

SelectedItems::SelectedItems(QString key)
    : StateCell(cells::memberText(QStringLiteral("selectedItemsProvider"), key)), key_(std::move(key)) {}

const std::set<QString>& SelectedItems::current() {
  static const std::set<QString> empty;
  const auto& map = globalState().appState.selectedItemsMap;
  const auto it = map.find(key_);
  return it == map.end() ? empty : it->second;
}

void SelectedItems::store(std::set<QString> next) {
  auto& map = globalState().appState.selectedItemsMap;
  if (next.empty()) {
    map.erase(key_);
  } else {
    map[key_] = std::move(next);
  }
}

// ---- providers ----

#define NORVALE_CELL(Type, provider) \
  Type& provider() {                 \
    static Type cell;                \
    return cell;                     \
  }

// Each cell is a function-local static: built on the first call, and the same object on later
// ones.
NORVALE_CELL(RealTunEnable, realTunEnableProvider)
NORVALE_CELL(Logs, logsProvider)
NORVALE_CELL(Requests, requestsProvider)
NORVALE_CELL(Providers, providersProvider)
NORVALE_CELL(SystemBrightness, systemBrightnessProvider)
NORVALE_CELL(Traffics, trafficsProvider)
NORVALE_CELL(TotalTraffic, totalTrafficProvider)
NORVALE_CELL(LocalIp, localIpProvider)
NORVALE_CELL(RunTime, runTimeProvider)
NORVALE_CELL(ViewSize, viewSizeProvider)
NORVALE_CELL(SideWidth, sideWidthProvider)
NORVALE_CELL(Init, initProvider)
NORVALE_CELL(CurrentPageLabel, currentPageLabelProvider)
NORVALE_CELL(SortNum, sortNumProvider)
NORVALE_CELL(CheckIpNum, checkIpNumProvider)
NORVALE_CELL(BackBlock, backBlockProvider)
NORVALE_CELL(Loading, loadingProvider)
NORVALE_CELL(Version, versionProvider)
NORVALE_CELL(Groups, groupsProvider)
NORVALE_CELL(DelayDataSource, delayDataSourceProvider)
NORVALE_CELL(CoreStatusCell, coreStatusProvider)

#undef NORVALE_CELL

Query& queryProvider(QueryTag tag) {
  // Cells stay in this map once made, each in its own allocation, so a returned reference remains
  // valid as other keys are added.
  static std::map<QueryTag, std::unique_ptr<Query>> cells;
  auto& cell = cells[tag];
  if (!cell) cell = std::make_unique<Query>(tag);
  return *cell;
}

SelectedItem& selectedItemProvider(const QString& key) {
  static std::map<QString, std::unique_ptr<SelectedItem>> cells;
  auto& cell = cells[key];
  if (!cell) cell = std::make_unique<SelectedItem>(key);
  return *cell;
}

SelectedItems& selectedItemsProvider(const QString& key) {
  static std::map<QString, std::unique_ptr<SelectedItems>> cells;
  auto& cell = cells[key];
  if (!cell) cell = std::make_unique<SelectedItems>(key);
  return *cell;
}
