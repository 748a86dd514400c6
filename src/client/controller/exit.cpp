// AppController: leaving. Back or exit from the window, and the orderly exit
// that a watchdog ends regardless when a step hangs.

#include "controller/app_controller.h"

#include <exception>

#include "common/one_shot_timers.h"
#include "common/print.h"
#include "core/controller.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::handleBackOrExit() {
  if (backBlockProvider().value()) co_return;
  if (appSettingProvider().value().minimizeOnExit) {
    QPointer<AppController> self(this);
    co_await savePreferences();
    if (self) co_await options_.ports.window->hide();
    co_return;
  }
  co_await handleExit();
}

QCoro::Task<> AppController::handleExit() {
  if (exiting_) co_return;
  exiting_ = true;
  QPointer<AppController> self(this);
  watchdog_ = globalState().timers().start(options_.exitWatchdog, [self] {
    if (!self) return;
    commonPrint().log(QStringLiteral("exit: the shutdown did not finish in time"), LogLevel::warning);
    self->exitNow();
  });
  std::exception_ptr failure;
  try {
    co_await savePreferences();
    options_.stopSystemProxy();
    co_await core_->destroy();
    commonPrint().log(QStringLiteral("exit"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) exitNow();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AppController::endOnFatalFailure(QString why) {
  if (exited_ || exitCode_ != 0) co_return;
  exitCode_ = 1;
  commonPrint().log(QStringLiteral("Norvale cannot go on: ") + why + QStringLiteral("; the client ends"), LogLevel::error);
  // An exit under way ends with this code too.
  if (exiting_) co_return;
  QPointer<AppController> self(this);
  if (!options_.serviceMode) {
    // A message box: the window may show no page yet, and the client ends when it is closed.
    auto told = options_.ports.dialogs->showFailureBox(QStringLiteral("Norvale"),
                                                       AppLocalizations::current().cannotRun(why));
    co_await std::move(told);
    if (!self) co_return;
  }
  co_await handleExit();
}

void AppController::exitNow() {
  if (exited_) return;
  exited_ = true;
  watchdog_.reset();
  options_.ports.window->exitProcess(exitCode_);
}
