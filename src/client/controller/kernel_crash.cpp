// AppController: a kernel that went away. A running proxy is brought up again
// through every step of a start, once per run; a restart that fails at any
// step, or a second loss, is a kernel lost for good. A kernel lost while the
// proxy is off is told, and whatever needs it next brings one up.

#include "controller/app_controller.h"

#include <utility>

#include "common/print.h"
#include "core/controller.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::handleCoreCrash(QString message) {
  QPointer<AppController> self(this);
  auto& state = globalState();
  // The client's own shutdown or reconnection: no news. The flag is lowered in every case.
  const bool own = state.coreRestartPending;
  state.coreRestartPending = false;
  // The exit shuts the kernel down itself; a kernel that is not connected
  // (a start under way, an end already handled) has nothing more to end.
  if (exiting_ || coreStatusProvider().value() != CoreStatus::connected) co_return;
  const bool ownShutdown = own || restarting_;
  // What ran when the kernel went: what follows the shutdown depends on it.
  const ProxyRunState before = run_.state();
  coreStatusProvider().set(CoreStatus::disconnected);
  forgetKernel();
  commonPrint().log(QStringLiteral("the kernel's connection ended: ") + message,
                    ownShutdown ? LogLevel::info : LogLevel::warning);
  co_await core_->shutdown();
  if (!self || exiting_ || ownShutdown || restarting_) co_return;

  switch (before) {
    case ProxyRunState::starting:
      // The start (or restart) under way fails at its step and says why.
      co_return;
    case ProxyRunState::stopped:
    case ProxyRunState::stopping: {
      // Nothing to stop; whatever needs the kernel next brings one up. The
      // notice goes once one runs again or the state changes; a window the
      // user cannot see holds it until the user can. A signed-out window is
      // offered no Start.
      auto offer = startOffer();
      run_.tellNoKernel(offer ? AppLocalizations::current().proxyStateKernelStopped()
                              : AppLocalizations::messageForKey(QStringLiteral("proxyStateKernelStoppedSignedOut")),
                        std::move(offer));
      co_return;
    }
    case ProxyRunState::running:
      // A stop asked for while the kernel was shut down has the last word.
      if (run_.state() != ProxyRunState::running) co_return;
      break;
  }
  if (!run_.takeRestart()) {
    run_.lost(run_.overtake(), QStringLiteral("the kernel was lost again after its one restart"), startAgain());
    co_return;
  }
  const std::uint64_t request = run_.askRestart();
  commonPrint().log(
      QStringLiteral("the kernel stopped while the proxy ran (") + message + QStringLiteral("); restarting it"),
      LogLevel::warning);
  const StartResult result = co_await runStart(request);
  if (!self) co_return;
  if (result.failure) {
    run_.lost(request, QStringLiteral("the kernel could not be brought up again: ") + result.failure->logLine(),
              startAgain());
    co_return;
  }
  if (result.running) commonPrint().log(QStringLiteral("the kernel was restarted"));
}
