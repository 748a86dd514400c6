#pragma once

// The proxy groups as the screens and the tray see them: the outbound mode, the
// proxy chosen per group (recorded in the current profile, then sent to the
// kernel after the debounce), folded groups, providers, the sort trigger and the
// test URL.

#include <QPointer>
#include <QString>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/group.h"
#include "models/core/external_provider.h"

class AppController;

// Proxy names that never count as a choice for the global group.
[[nodiscard]] bool isInvalidGlobalChoice(const QString& proxyName);

class SelectionOperations {
 public:
  explicit SelectionOperations(AppController& controller);

  // Stores the mode; for global mode also selects the "GLOBAL" group and a
  // usable proxy in it. Schedules an IP re-check.
  void changeMode(Mode mode);
  // After the debounce (one per group): the group's latest choice goes to the
  // kernel, then the groups are reloaded (debounced).
  void changeProxyDebounce(const QString& groupName, const QString& proxyName);
  // One kernel request; closes the connections when the setting says so and
  // schedules an IP re-check. A request the kernel does not answer is logged,
  // the group is read again and its recorded choice kept only when the kernel
  // uses it.
  QCoro::Task<> changeProxy(QString groupName, QString proxyName);

  // Records the choice in the current profile (nothing when it is recorded already).
  void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName);
  void updateCurrentUnfoldSet(const std::set<QString>& unfoldSet);
  void updateCurrentGroupName(const std::optional<QString>& groupName);
  [[nodiscard]] std::optional<QString> getCurrentGroupName() const;
  // The proxy the group really uses; none when there is no such group.
  [[nodiscard]] std::optional<QString> getSelectedProxyName(const QString& groupName) const;

  [[nodiscard]] std::vector<Group> getCurrentGroups() const;
  void setProvider(const ExternalProvider& provider);
  void addSortNum();
  [[nodiscard]] QString getRealTestUrl(const std::optional<QString>& testUrl) const;
  [[nodiscard]] int getProxiesColumns() const;

 private:
  void autoSelectValidProxyForGlobal();
  // After a change the kernel did not answer: the recorded choice of a group
  // the user picks from gives way to what the kernel really uses.
  void keepChoiceOnlyWhenInForce(const QString& groupName, const QString& proxyName);

  QPointer<AppController> controller_;
};
