// AppController: the start-up after the window's first frame, and what it sets
// going on the side (tray, profile updates, update check, links).

#include "controller/app_controller.h"

#include <QStringList>
#include <exception>
#include <utility>

#include "account/auth/auth_service.h"
#include "common/auto_launch.h"
#include "common/detached.h"
#include "common/link_manager.h"
#include "common/preferences.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

// The side jobs are detached so that a slow one does not hold up the start-up; the settings store,
// the kernel and the running state then follow strictly in that order. The controller may be
// destroyed during a wait, so self is tested after each one before a member is used.
QCoro::Task<> AppController::init() {
  QPointer<AppController> self(this);
  runDetached(updateTray(), QStringLiteral("Tray update"));
  runDetached(autoUpdateProfiles(), QStringLiteral("Profile auto-update"));
  if (options_.autoCheckUpdate) runDetached(options_.autoCheckUpdate(), QStringLiteral("Update check"));
  runDetached(autoLaunch().updateStatus(appSettingProvider().value().autoLaunch), QStringLiteral("Start with the system"));
  if (appSettingProvider().value().silentLaunch) {
    runDetached(options_.ports.window->hide(), QStringLiteral("Hiding the window"));
  } else {
    runDetached(options_.ports.window->show(), QStringLiteral("Showing the window"));
  }

  // False means that handlePreference() has already gone through the exit, so nothing further is
  // started.
  const bool storeOpen = co_await handlePreference();
  if (!self || !storeOpen) co_return;
  tellSettingsRecovered();
  // Empty when the kernel is connected; otherwise it holds the reason, which the messages below
  // quote.
  const auto down = co_await connectKernel();
  // A failure the client cannot run past has ended it.
  if (!self || exitCode_ != 0) co_return;
  // A start asked for (auto-run, or a screen during the start-up) applies the
  // profile as one of its steps and tells its own failure. A signed-out
  // window runs none: the stored login is read first.
  if (options_.accountWindow) {
    co_await AuthService::whenKnown();
    if (!self) co_return;
  }
  // Worked out after the waits above, because a screen may have asked for a start in the meantime.
  const bool startWanted = !pressStarts(run_.state()) || autoRunWanted();
  if (down) {
    const StartFailure failure{StartStep::kernel, *down};
    if (run_.state() == ProxyRunState::starting) {
      // The start under way brings the kernel up itself.
    } else if (startWanted) {
      // The wanted start is asked for and failed in one step with the kernel's reason, rather than
      // attempted without a kernel.
      run_.failed(run_.askStart(), failure, startAgain());
    } else {
      // An empty offer also selects the signed-out wording of the notice.
      auto offer = startOffer();
      run_.tellNoKernel(offer ? AppLocalizations::current().proxyStateNoKernel(*down)
                              : message_text::sentence(QStringLiteral("proxyStateNoKernelSignedOut"), {*down}),
                        std::move(offer));
    }
  } else {
    if (!startWanted) co_await initCore();
    if (!self || exitCode_ != 0) co_return;
    co_await initStatus();
    if (!self) co_return;
  }
  // Reached with or without a kernel; the early returns above leave it unset.
  initProvider().set(true);
}

void AppController::tellSettingsRecovered() {
  if (options_.settingsBackups.empty() || options_.serviceMode) return;
  const auto texts = AppLocalizations::current();
  const QString paths =
      QStringList(options_.settingsBackups.begin(), options_.settingsBackups.end()).join(QStringLiteral(", "));
  // Detached, so the start-up goes on while the message is open.
  runDetached(options_.ports.dialogs->showMessage(texts.tip(), texts.settingsRecovered(paths), false),
              QStringLiteral("Telling of the settings backup"));
}

// Returns true at once when the store is open. Otherwise the client exits whatever the user
// answers: the answer decides only whether the damaged file is set aside first, and a question
// closed without an answer counts as no.
QCoro::Task<bool> AppController::handlePreference() {
  if (store().isInit()) co_return true;
  const auto l10n = AppLocalizations::current();
  auto question = options_.ports.dialogs->showMessage(l10n.tip(), l10n.cacheCorrupt(), true);
  const auto answer = co_await std::move(question);
  // The damaged file holds the account's keys too: it is kept aside, not deleted.
  if (answer.value_or(false)) static_cast<void>(store().setAsideDamagedFile());
  try {
    // handleExit() rethrows a failure to clear the system proxy or to stop the kernel once it has
    // done its other steps; caught here, it does not escape into init().
    co_await handleExit();
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("exit failed: ") + QString::fromUtf8(e.what()), LogLevel::warning);
  }
  co_return false;
}

void AppController::initLink() {
  QPointer<AppController> self(this);
  linkManager().initAppLinksListen([self](const QString& url) {
    if (!self) return;
    // The coroutine captures nothing and takes its data as parameters: those are copied into its
    // frame, whereas captures would be gone with this local lambda while the question is still
    // open.
    auto ask = [](QPointer<AppController> controller, QString url) -> QCoro::Task<> {
      const auto l10n = AppLocalizations::current();
      const QString title = l10n.addProfile();
      const QString message = l10n.linkProfileQuestion(url);
      auto question = controller->ports().dialogs->showMessage(title, message, true);
      const auto answer = co_await std::move(question);
      // The controller may have gone while the question was open, so it is tested before its
      // options are read; no answer counts as a refusal.
      if (!controller || !answer.value_or(false) || !controller->options_.addProfileFormURL) co_return;
      co_await controller->options_.addProfileFormURL(url);
    };
    runDetached(ask(self, url), QStringLiteral("Importing a linked profile"));
  });
}

// Updates the due profiles one after another, each awaited before the next is looked at.
QCoro::Task<> AppController::autoUpdateProfiles() {
  if (!options_.updateProfileWithLatestUrl) co_return;
  QPointer<AppController> self(this);
  // This is a copy, so an update that changes the stored list during a wait does not disturb the
  // loop.
  const auto profiles = profilesProvider().value();
  for (const auto& profile : profiles) {
    if (!profile.autoUpdate) continue;
    // Passes over a profile that is not yet due: last updated at 10:00 with an interval of one
    // hour, it is skipped up to and including 11:00 and updated after that. A profile without a
    // date counts as due.
    if (profile.lastUpdateDate &&
        !(profile.lastUpdateDate->addMicroseconds(profile.autoUpdateDuration.count()) < globalState().now()))
      continue;
    if (profile.url.isEmpty()) continue;
    try {
      auto update = options_.updateProfileWithLatestUrl(profile);
      co_await std::move(update);
    } catch (const std::exception& e) {
      // One profile's failure is logged and the remaining ones still get their update.
      commonPrint().log(QString::fromUtf8(e.what()), LogLevel::warning);
    }
    if (!self) co_return;
  }
}
