#pragma once

// What the client asks of the account module: the home shell's page items,
// the update check and the displayed-delay rule.

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/navigation_item.h"

struct UpdateCheckResult {
  bool hasUpdate = false;
  bool isForced = false;
  QString version;
  QString releaseNotes;
  QString downloadUrl;
};

namespace AccelNavigation {
// Account home, plans and user profile, in that order.
[[nodiscard]] std::vector<NavigationItem> getItems();
}  // namespace AccelNavigation

namespace AccelModule {
// None when no remote configuration has been loaded in this run.
QCoro::Task<std::optional<UpdateCheckResult>> checkForUpdate();

[[nodiscard]] std::optional<int> getDisplayedDelay(std::optional<int> delay, const QString& proxyName,
                                                   const QString& testUrl);
}  // namespace AccelModule
