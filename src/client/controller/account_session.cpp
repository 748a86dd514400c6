// AppController: the proxy and the account's session. In a window of the
// account module the proxy runs for a signed-in account only: a start for a
// signed-out window runs nothing, whatever began it (the power button, the
// tray, a hot key, a notice's Start, auto-run), and a session that ends, by
// any road, stops the proxy and clears the system proxy.

#include "controller/app_controller.h"

#include "account/api/subscription_service.h"
#include "account/auth/account_mark.h"
#include "account/auth/auth_service.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "common/print.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"

void AppController::watchAccount() {
  if (!options_.accountWindow) return;
  // Every end of a session passes here: a logout, a session the panel
  // refused (any page's call, or the start-up check), Clear Data.
  connect(&AuthService::events(), &AuthEvents::loggedOut, this, [this] {
    runDetached(handleSessionEnd(), QStringLiteral("Ending the session's proxy"));
    runDetached(updateTray(), QStringLiteral("Tray update"));
  });
  // The tray offers Start to a signed-in window only.
  connect(&AuthService::events(), &AuthEvents::signedIn, this,
          [this] { runDetached(updateTray(), QStringLiteral("Tray update")); });
  // It offers the current profile's groups only to the account whose
  // subscription it holds: a profile that comes to hold another's is news.
  cells::listen(this, currentProfileProvider(),
                [this](const std::optional<Profile>& previous, const std::optional<Profile>& next) {
                  const auto whose = [](const std::optional<Profile>& p) {
                    return p ? std::optional(std::pair(p->id, p->owner)) : std::nullopt;
                  };
                  if (whose(previous) != whose(next)) runDetached(updateTray(), QStringLiteral("Tray update"));
                });
}

QCoro::Task<> AppController::handleSessionEnd() {
  // What was said about the proxy was said to the account that has gone.
  run_.dropNotice();
  // A stop under way is overtaken by this one, so that the caller's wait ends
  // once the proxy is off.
  if (exiting_ || run_.state() == ProxyRunState::stopped) co_return;
  commonPrint().log(QStringLiteral("the account's session ended: the proxy stops"));
  co_await stopProxy();
}

QCoro::Task<bool> AppController::accountAllowsStart(std::uint64_t request) {
  if (!options_.accountWindow) co_return true;
  QPointer<AppController> self(this);
  // At start-up the stored login may not be read yet.
  co_await AuthService::whenKnown();
  if (!self || !run_.current(request) || exiting_) co_return false;
  if (AuthService::isLoggedIn()) co_return true;
  commonPrint().log(QStringLiteral("the proxy was not started: nobody is signed in"));
  run_.ended(request);
  co_return false;
}

QCoro::Task<std::optional<StartFailure>> AppController::accountProfile(std::uint64_t request) {
  if (!options_.accountWindow || !AuthService::isLoggedIn() || currentProfileRunnable()) co_return std::nullopt;
  QPointer<AppController> self(this);
  const auto goesOn = [this, &self, request] { return self && run_.current(request) && !exiting_; };
  auto& subscriptions = SubscriptionService::instance();
  // The start-up's import may be on its way with it.
  commonPrint().log(QStringLiteral("the start waits for the account's subscription"));
  co_await subscriptions.startupImportSettled();
  if (!goesOn() || currentProfileRunnable()) co_return std::nullopt;

  // The session this start speaks for: one that ends during the import has
  // the sign-in page say so; nothing starts and nothing more is said.
  const auto session = AuthService::authData();
  commonPrint().log(QStringLiteral("the start imports the account's subscription first"));
  auto refresh = subscriptions.forceRefreshAndReplace();
  const SubscriptionImport import = co_await std::move(refresh);
  if (!goesOn()) co_return std::nullopt;
  if (!AuthService::isLoggedIn() || AuthService::authData() != session) {
    run_.ended(run_.overtake());
    co_return std::nullopt;
  }
  if (!import.imported) {
    // The reason goes whole to the log; the notice shows it bounded.
    if (!import.reason.isEmpty())
      commonPrint().log(QStringLiteral("the subscription import failed: ") + import.reason, LogLevel::warning);
    co_return StartFailure{StartStep::subscription, import.reason};
  }
  // The profile the import filled is the account's: it runs in place of
  // another account's subscription.
  if (!currentProfileRunnable() && import.profileId) currentProfileIdProvider().set(*import.profileId);
  co_return std::nullopt;
}

bool AppController::currentProfileRunnable() const {
  const auto current = cells::read(currentProfileProvider());
  if (!current) return false;
  // Another account's subscription is not this account's to run until its own
  // import has replaced it; a profile without a mark is the user's own.
  return !options_.accountWindow || AccountMark::runnable(*current);
}

bool AppController::offersStart() const { return !options_.accountWindow || AuthService::isLoggedIn(); }

std::optional<MessageAction> AppController::startOffer() {
  if (!offersStart()) return std::nullopt;
  return startAgain();
}

bool AppController::autoRunWanted() const {
  return appSettingProvider().value().autoRun && (!options_.accountWindow || AuthService::isLoggedIn());
}
