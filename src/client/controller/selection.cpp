/*
 * Carries mode changes and proxy picks to the settings, the current profile and the kernel. A pick
 * waits out a debounce, then goes to the running kernel, or into the profile's selection map when
 * none runs. A request the kernel leaves unanswered is checked against freshly read groups, and
 * the recorded choice is corrected if it differs. Profile edits share one path: read the current
 * profile, change it, pass it to profilesProvider(), and do nothing when there is no profile.
 */
#include "controller/selection.h"

#include <array>

#include "cells/cell.h"
#include "common/debouncer.h"
#include "common/detached.h"
#include "common/print.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "core/errors.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"

namespace {

const QString kGlobalGroup = QStringLiteral("GLOBAL");

// The strings are taken by value because the coroutine outlives the debounce callback's arguments
// once it suspends.
QCoro::Task<> runChangeProxy(QPointer<AppController> controller, QString groupName, QString proxyName) {
  if (!controller) co_return;
  // Lives in this coroutine's frame, so it is still there when changeProxy resumes and uses its
  // members after an await.
  SelectionOperations operations(*controller);
  // No kernel runs: the choice is kept with the profile, whose selections the
  // next start's set-up sends, and the groups stay as shown (a read would find none).
  if (!controller->core().isCompleted()) {
    operations.updateCurrentSelectedMap(groupName, proxyName);
    co_return;
  }
  co_await operations.changeProxy(std::move(groupName), std::move(proxyName));
  // The controller may have gone during the await, hence the second test. The reload is also asked
  // for when changeProxy ended early because the kernel went away.
  if (controller) controller->updateGroupsDebounce();
}

}  // namespace

bool isInvalidGlobalChoice(const QString& proxyName) {
  static const std::array<QString, 4> kInvalid{QStringLiteral("DIRECT"), QStringLiteral("REJECT"),
                                               QStringLiteral("direct"), QStringLiteral("reject")};
  // The match is exact and case-sensitive: only the all-upper and all-lower spellings count, so
  // "Direct" would pass as a usable choice.
  return std::find(kInvalid.begin(), kInvalid.end(), proxyName) != kInvalid.end();
}

// The controller is not owned. The QPointer turns null when it is destroyed, so each use tests it
// first.
SelectionOperations::SelectionOperations(AppController& controller) : controller_(&controller) {}

void SelectionOperations::changeMode(Mode mode) {
  patchKarvoConfigProvider().updateState([mode](KarvoConfig config) -> std::optional<KarvoConfig> {
    config.mode = mode;
    return config;
  });
  if (mode == Mode::global) {
    updateCurrentGroupName(kGlobalGroup);
    autoSelectValidProxyForGlobal();
  }
  if (controller_) controller_->addCheckIpNumDebounce();
}

// Keeps a usable selection; otherwise takes the first usable proxy in the group's order. With
// DIRECT, REJECT, A, B and DIRECT selected, A is sent. When no entry is usable, nothing changes.
void SelectionOperations::autoSelectValidProxyForGlobal() {
  const auto group = GroupsExt::getGroup(groupsProvider().value(), kGlobalGroup);
  if (!group) return;
  const auto selected = getSelectedProxyName(kGlobalGroup);
  if (selected && !isInvalidGlobalChoice(*selected)) return;
  for (const auto& proxy : group->all) {
    if (isInvalidGlobalChoice(proxy.name)) continue;
    changeProxyDebounce(kGlobalGroup, proxy.name);
    return;
  }
}

void SelectionOperations::changeProxyDebounce(const QString& groupName, const QString& proxyName) {
  // The callback captures this pointer and copies of the names, not `this`, since this object may
  // be gone when the debounce fires.
  QPointer<AppController> controller = controller_;
  // One window per group: a pick in another group does not drop this one.
  debouncer().call(FunctionTag::changeProxy, groupName, [controller, groupName, proxyName] {
    runDetached(runChangeProxy(controller, groupName, proxyName), QStringLiteral("changeProxy"));
  });
}

QCoro::Task<> SelectionOperations::changeProxy(QString groupName, QString proxyName) {
  QPointer<AppController> controller = controller_;
  if (!controller) co_return;
  // Carries the missing reply out of the handler: C++ does not allow co_await inside a catch
  // block, so the groups are read again below.
  bool answered = true;
  try {
    auto change = controller->core().changeProxy(ChangeProxyParams{.groupName = groupName, .proxyName = proxyName});
    co_await std::move(change);
  } catch (const CoreNotRunningError& e) {
    // The kernel went away before it answered: the choice stays with the
    // profile, whose selections the next kernel's set-up sends, and the
    // groups stay as shown.
    commonPrint().log(QStringLiteral("changeProxy %1 -> %2: %3").arg(groupName, proxyName, QString::fromUtf8(e.what())),
                      LogLevel::warning);
    co_return;
  } catch (const CoreNoReplyError& e) {
    answered = false;
    commonPrint().log(QStringLiteral("changeProxy %1 -> %2: %3").arg(groupName, proxyName, QString::fromUtf8(e.what())),
                      LogLevel::warning);
  }
  if (!controller) co_return;
  if (!answered) {
    // Whether the kernel took the choice is unknown: the group is read again,
    // and the recorded choice stays only when the kernel uses it.
    co_await controller->updateGroups();
    if (controller) keepChoiceOnlyWhenInForce(groupName, proxyName);
  }
  if (!controller) co_return;
  // Also reached after an unanswered request, whatever the check did to the recorded choice.
  if (appSettingProvider().value().closeConnections) controller->core().closeConnections();
  controller->addCheckIpNumDebounce();
}

// Expects groups read after the request. If B was asked for but the group still uses A, a recorded
// B becomes A; if the group reports no proxy, the entry is erased. A recorded C is a newer pick
// and stays.
void SelectionOperations::keepChoiceOnlyWhenInForce(const QString& groupName, const QString& proxyName) {
  const auto group = GroupsExt::getGroup(groupsProvider().value(), groupName);
  if (!group || GroupTypeExt::isComputedSelected(group->type)) return;
  const QString inForce = group->now.value_or(QString());
  if (inForce == proxyName) return;
  auto profile = cells::read(currentProfileProvider());
  if (!profile) return;
  const auto recorded = profile->selectedMap.find(groupName);
  // A newer choice made meanwhile is not undone.
  if (recorded == profile->selectedMap.end() || recorded->second != proxyName) return;
  if (inForce.isEmpty()) {
    profile->selectedMap.erase(recorded);
  } else {
    recorded->second = inForce;
  }
  profilesProvider().setProfile(*profile);
}

void SelectionOperations::updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) {
  auto profile = cells::read(currentProfileProvider());
  if (!profile) return;
  const auto found = profile->selectedMap.find(groupName);
  // A repeated pick ends here, so the profile is not written again for nothing.
  if (found != profile->selectedMap.end() && found->second == proxyName) return;
  profile->selectedMap[groupName] = proxyName;
  profilesProvider().setProfile(*profile);
}

// Replaces the whole set and writes without comparing, unlike the two setters around it.
void SelectionOperations::updateCurrentUnfoldSet(const std::set<QString>& unfoldSet) {
  auto profile = cells::read(currentProfileProvider());
  if (!profile) return;
  profile->unfoldSet = unfoldSet;
  profilesProvider().setProfile(*profile);
}

void SelectionOperations::updateCurrentGroupName(const std::optional<QString>& groupName) {
  auto profile = cells::read(currentProfileProvider());
  // An empty groupName is a value like others: it clears the stored group, unless none is stored
  // already.
  if (!profile || profile->currentGroupName == groupName) return;
  profile->currentGroupName = groupName;
  profilesProvider().setProfile(*profile);
}

std::optional<QString> SelectionOperations::getCurrentGroupName() const {
  const auto profile = cells::read(currentProfileProvider());
  // An empty result means either no current profile or a profile with no group chosen.
  return profile ? profile->currentGroupName : std::nullopt;
}

std::optional<QString> SelectionOperations::getSelectedProxyName(const QString& groupName) const {
  return cells::read(getSelectedProxyNameProvider()(groupName));
}

std::vector<Group> SelectionOperations::getCurrentGroups() const {
  return cells::read(currentGroupsStateProvider()).value;
}

void SelectionOperations::setProvider(const ExternalProvider& provider) { providersProvider().setProvider(provider); }

void SelectionOperations::addSortNum() { sortNumProvider().add(); }

QString SelectionOperations::getRealTestUrl(const std::optional<QString>& testUrl) const {
  // An absent testUrl is passed on as it is; the provider decides the result.
  return cells::read(getRealTestUrlProvider()(testUrl));
}

int SelectionOperations::getProxiesColumns() const { return cells::read(getProxiesColumnsProvider()); }
