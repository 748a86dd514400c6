// AppController: a kernel that went away. One restart while the proxy runs;
// when that fails, or the kernel goes away again, the proxy stops without it.

#include "controller/app_controller.h"

#include "common/detached.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "controller/proxy_listener.h"
#include "core/controller.h"
#include "core/service.h"
#include "l10n/reason_texts.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::handleCoreCrash(QString message) {
  QPointer<AppController> self(this);
  auto& state = globalState();
  // The exit shuts the kernel down itself: the end of its connection is no news.
  if (!state.coreRestartPending && !exiting_ && options_.ports.window->isResumed())
    state.showNotifier(message == QLatin1String(kSocketDoneEvent) ? reason_texts::kernelSocketDone() : message);
  state.coreRestartPending = false;
  if (exiting_) co_return;
  if (coreStatusProvider().value() != CoreStatus::connected) co_return;
  // The end of a connection that the client itself shut down for a restart.
  const bool ownShutdown = restarting_;
  coreStatusProvider().set(CoreStatus::disconnected);
  co_await core_->shutdown();
  if (!self || ownShutdown || restarting_ || exiting_ || crashRestarting_ || !state.isStart()) co_return;

  if (crashRestartUsed_) {
    commonPrint().log(QStringLiteral("the kernel stopped again while the proxy ran: ") + message, LogLevel::error);
    stopProxyWithoutKernel();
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
  commonPrint().log(QStringLiteral("proxy stopped: the kernel could not be kept running"), LogLevel::warning);
  proxyStoppedByItselfProvider().set(QStringLiteral("the kernel could not be kept running"));
  // The connection's own end ("socket done") says nothing of what followed:
  // the user is told that the proxy is off and how to start it again. A
  // notice raised while the window is hidden waits until it shows.
  QPointer<AppController> self(this);
  const auto startAgain = [self] {
    if (self && !self->exiting_) runDetached(self->updateStatus(true), QStringLiteral("Starting the proxy again"));
  };
  state.showNotifier(AppLocalizations::messageForKey(QStringLiteral("kernelLost")),
                     MessageAction{AppLocalizations::current().start(), startAgain});
}
