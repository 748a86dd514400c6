// AppController: what the screens read back from the kernel. The proxy groups
// (only the latest read is shown), the providers, the delays, and the IP check.

#include "controller/app_controller.h"

#include <exception>
#include <utility>
#include <vector>

#include "common/debouncer.h"
#include "common/print.h"
#include "common/retry.h"
#include "core/controller.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"

QCoro::Task<> AppController::updateGroups() {
  QPointer<AppController> self(this);
  commonPrint().log(QStringLiteral("updateGroups"));
  const std::uint64_t read = ++groupsRead_;
  const auto profile = cells::read(currentProfileProvider());
  // Without a profile the kernel runs the empty configuration: only its
  // built-in entries are left, and no group of an earlier profile is shown.
  if (!profile) {
    groupsProvider().set({});
    co_return;
  }
  try {
    const auto sortType = proxiesStyleSettingProvider().value().sortType;
    // Only a sort by delay reads the delays: no copy of the store otherwise.
    const auto delayMap = sortType == ProxiesSortType::delay ? delayDataSourceProvider().value() : DelayMap{};
    const auto testUrl = appSettingProvider().value().testUrl;
    const SelectedMap selectedMap = profile->selectedMap;
    CoreController* core = core_;
    // The kernel is asked only while the controller (and so its kernel bridge)
    // lives; once it is gone no further try is made or waited for.
    auto fetch = [self, core, testUrl, delayMap, selectedMap, sortType]() -> QCoro::Task<std::vector<Group>> {
      if (!self) co_return std::vector<Group>{};
      auto groups = core->getProxiesGroups(testUrl, delayMap, selectedMap, sortType);
      co_return co_await std::move(groups);
    };
    auto attempts =
        retry([self](const std::vector<Group>& groups) { return self && groups.empty(); }, fetch);
    auto groups = co_await std::move(attempts);
    if (!self) co_return;
    // Groups read for a profile that is no longer the current one, or overtaken
    // by a later read (another sort order, another selection), are not shown.
    if (currentProfileIdProvider().value() != profile->id || read != groupsRead_) co_return;
    groupsProvider().set(std::move(groups));
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("updateGroups error: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    if (self && read == groupsRead_) groupsProvider().set({});
  }
}

void AppController::updateGroupsDebounce() {
  runDebounced(FunctionTag::updateGroups, QStringLiteral("updateGroups"),
               [](AppController& controller) { return controller.updateGroups(); });
}

QCoro::Task<> AppController::updateProviders() {
  QPointer<AppController> self(this);
  auto providers = co_await core_->getExternalProviders();
  if (self) providersProvider().set(std::move(providers));
}

void AppController::addCheckIpNumDebounce() {
  debouncer().call(FunctionTag::addCheckIpNum, [] { checkIpNumProvider().add(); });
}

void AppController::setDelay(const Delay& delay) { delayDataSourceProvider().setDelay(delay); }
