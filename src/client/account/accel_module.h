#pragma once

// The client's one door into the account module: the home shell's page items,
// the update check, the latest subscription of a profile and the
// displayed-delay rule.

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/accel_host.h"
#include "account/api/subscription_service.h"
#include "common/update_check.h"
#include "models/navigation_item.h"
#include "models/profile.h"

namespace AccelNavigation {
// Account home, plans and user profile, in that order; a new list each call.
[[nodiscard]] std::vector<NavigationItem> getItems();
}  // namespace AccelNavigation

namespace AccelModule {

// Installs the client's side (profiles, controller, kernel check) and the
// module's update check as the client's update check.
void attach(AccelHost* host);

// Downloads the remote configuration again and answers the update check for
// the running version: from the earlier configuration when the download
// failed, none when none ever loaded.
QCoro::Task<std::optional<UpdateCheckResult>> checkForUpdate();

// The subscription's bytes and the refreshed profile, none when nothing was
// fetched; throws ProfileValidationError with the kernel's text.
QCoro::Task<std::optional<LatestSubscription>> fetchLatestSubscription(Profile profile);

// The delay shown for a measured `delay` (none: not measured, 0: running,
// negative: time-out) of `proxyName` tested against `testUrl`.
[[nodiscard]] std::optional<int> getDisplayedDelay(std::optional<int> delay, const QString& proxyName,
                                                   const QString& testUrl);

// The rule with given settings (none: the configuration has none), for callers
// that must not read the module's state (worker threads).
[[nodiscard]] std::optional<int> displayedDelay(std::optional<int> delay, const QString& proxyName,
                                                const QString& testUrl, std::optional<int> reductionPct,
                                                std::optional<int> thresholdMs);

// (h * 31 + c) mod 2^31 over the UTF-16 units of "name|url|delay", mod 11, minus 5.
[[nodiscard]] int _stableDelayOffset(const QString& proxyName, const QString& testUrl, int delay);

}  // namespace AccelModule
