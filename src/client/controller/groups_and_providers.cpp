// AppController: what the screens read back from the kernel. The proxy groups
// (only the latest read is shown), the providers, the delays, and the IP check.
// A read that brings nothing back leaves what is shown as it is.

#include "controller/app_controller.h"

#include <exception>
#include <utility>
#include <vector>

#include "common/debouncer.h"
#include "common/print.h"
#include "common/retry.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/message_text.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::updateGroups(bool bringUp) {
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
  // No kernel runs (it went away while the proxy was off): the groups are
  // the kernel's to give. A read the user asked for brings one up with the
  // current profile first (its set-up reads them), and when none comes up
  // the user reads why; any other read finds none to ask. Either way the
  // groups stay as shown.
  if (!core_->isCompleted()) {
    if (!bringUp) {
      commonPrint().log(QStringLiteral("updateGroups: no kernel runs; the groups stay as shown"));
      co_return;
    }
    const auto why = co_await kernelForUse();
    if (!self) co_return;
    if (why) {
      commonPrint().log(QStringLiteral("updateGroups: no kernel came up: ") + *why, LogLevel::warning);
      globalState().showNotifier(
          message_text::ended(message_text::sentence(QStringLiteral("groupsNotRead"), {*why})));
      co_return;
    }
    // The set-up's own read is newer.
    if (read != groupsRead_) co_return;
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
    // A read that brought nothing back is no answer: the groups stay as
    // shown (the kernel that went away is told by its loss).
    commonPrint().log(QStringLiteral("updateGroups error: ") + QString::fromUtf8(e.what()), LogLevel::warning);
  }
}

void AppController::updateGroupsDebounce(bool bringUp) {
  // Calls within one debounce make one read, which brings a kernel up when
  // any of them asked for that.
  groupsBringUp_ = groupsBringUp_ || bringUp;
  runDebounced(FunctionTag::updateGroups, QStringLiteral("updateGroups"), [](AppController& controller) {
    return controller.updateGroups(std::exchange(controller.groupsBringUp_, false));
  });
}

QCoro::Task<> AppController::updateProviders() {
  QPointer<AppController> self(this);
  std::vector<ExternalProvider> providers;
  try {
    providers = co_await core_->getExternalProviders();
  } catch (const CoreNotRunningError& e) {
    // No kernel answers: the providers stay as shown.
    commonPrint().log(QStringLiteral("updateProviders: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    co_return;
  }
  if (self) providersProvider().set(std::move(providers));
}

void AppController::addCheckIpNumDebounce() {
  debouncer().call(FunctionTag::addCheckIpNum, [] { checkIpNumProvider().add(); });
}

void AppController::setDelay(const Delay& delay) { delayDataSourceProvider().setDelay(delay); }
