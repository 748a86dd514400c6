// AppController: a kernel that went away. One restart while the proxy runs;
// when that fails, or the kernel goes away again, the proxy stops without it.

#include "controller/app_controller.h"

#include "common/detached.h"
#include "common/print.h"
#include "core/controller.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::handleCoreCrash(QString message) {
  QPointer<AppController> self(this);
  auto& state = globalState();
  // The exit shuts the kernel down itself: the end of its connection is no news.
  if (!state.coreRestartPending && !exiting_ && options_.ports.window->isResumed()) state.showNotifier(message);
  state.coreRestartPending = false;
  if (exiting_) co_return;
  if (coreStatusProvider().value() != CoreStatus::connected) co_return;
  // The end of a connection that the client itself shut down for a restart.
  const bool ownShutdown = restarting_;
  coreStatusProvider().set(CoreStatus::disconnected);
  co_await core_->shutdown();
  if (!self || ownShutdown || restarting_ || exiting_) co_return;
  // Without a window nobody starts it again: a kernel lost before the proxy
  // runs, or lost again while it is restarted, ends the headless client now,
  // rather than after its waiting requests have timed out one by one.
  if (options_.serviceMode && (crashRestarting_ || !state.isStart())) {
    endHeadlessForGood(QStringLiteral("the kernel stopped (") + message +
                       (crashRestarting_ ? QStringLiteral(") while it was restarted") : QStringLiteral(") before the proxy started")));
    co_return;
  }
  if (crashRestarting_ || !state.isStart()) co_return;

  if (crashRestartUsed_) {
    commonPrint().log(QStringLiteral("the kernel stopped again while the proxy ran: ") + message, LogLevel::error);
    stopProxyWithoutKernel();
    endHeadlessForGood(QStringLiteral("the kernel stopped again after its restart (") + message + QStringLiteral(")"));
    co_return;
  }
  crashRestartUsed_ = true;
  crashRestarting_ = true;
  commonPrint().log(
      QStringLiteral("the kernel stopped while the proxy ran (") + message + QStringLiteral("); restarting it"),
      LogLevel::warning);
  const bool restarted = co_await tryStartCore();
  if (!self) co_return;
  crashRestarting_ = false;
  // The old connection is gone already: no crash event of the restart follows.
  state.coreRestartPending = false;
  if (!restarted) {
    stopProxyWithoutKernel();
    endHeadlessForGood(QStringLiteral("the kernel could not be restarted"));
    co_return;
  }
  commonPrint().log(QStringLiteral("the kernel was restarted"));
}

void AppController::stopProxyWithoutKernel() {
  auto& state = globalState();
  state.proxyStartedAt.reset();
  state.stopUpdateTasks();
  clearRunFigures();
  // The listener clears it too when it watches; clearing twice is harmless.
  options_.stopSystemProxy();
  // The user saw the kernel's own message with the crash; the stopped state shows the rest.
  commonPrint().log(QStringLiteral("proxy stopped: the kernel could not be kept running"), LogLevel::warning);
}

void AppController::endHeadlessForGood(const QString& why) {
  if (!options_.serviceMode || exiting_) return;
  // A supervisor must not see a healthy service that runs no proxy.
  commonPrint().log(why + QStringLiteral("; the headless client ends"), LogLevel::error);
  exitCode_ = 1;
  runDetached(handleExit(), QStringLiteral("Exiting"));
}
