// AppController: the kernel connection. Bringing the kernel up, initialising
// it, restarting it, and stopping its connection listener within a time limit.

#include "controller/app_controller.h"

#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotimer.h>

#include "common/print.h"
#include "common/with_timeout.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "controller/error_text.h"
#include "controller/kernel_failure.h"
#include "controller/own_shutdown.h"

namespace {

// The failure's text when it is one the client cannot run past.
std::optional<QString> fatalText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CoreFatalError& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

QCoro::Task<bool> AppController::connectCore() {
  const auto failure = co_await connectKernel();
  co_return !failure.has_value();
}

QCoro::Task<std::optional<QString>> AppController::connectKernel() {
  QPointer<AppController> self(this);
  coreStatusProvider().set(CoreStatus::connecting);
  QString reply;
  std::exception_ptr failure;
  auto preload = core_->preload();
  if (!options_.serviceMode && options_.minimumConnectWait.count() > 0) co_await QCoro::sleepFor(options_.minimumConnectWait);
  try {
    reply = co_await std::move(preload);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return QString();
  if (failure) {
    if (const auto fatal = fatalText(failure)) {
      coreStatusProvider().set(CoreStatus::disconnected);
      co_await endOnFatalFailure(*fatal);
      co_return *fatal;
    }
    reply = errorText(failure);
  }
  if (reply.isEmpty()) {
    // A kernel started now has taken no configuration yet.
    setupTaken_.reset();
    inForce_.forget();
    coreStatusProvider().set(CoreStatus::connected);
    co_return std::nullopt;
  }
  commonPrint().log(QStringLiteral("kernel start failed: ") + reply, LogLevel::error);
  coreStatusProvider().set(CoreStatus::disconnected);
  co_return reply;
}

QCoro::Task<> AppController::initCore() {
  QPointer<AppController> self(this);
  const auto failure = co_await initialiseKernel();
  if (!self || exitCode_ != 0) co_return;
  if (failure) {
    const StartFailure why{StartStep::initialise, *failure};
    commonPrint().log(why.logLine(), LogLevel::warning);
    globalState().showNotifier(message_text::alone(why.reason()));
    co_return;
  }
  co_await applyProfile(false);
}

QCoro::Task<std::optional<QString>> AppController::initialiseKernel() {
  QPointer<AppController> self(this);
  bool initialised = false;
  try {
    initialised = co_await core_->isInit();
  } catch (...) {
    // An error answer tells nothing: the kernel is asked to initialise.
  }
  if (!self || initialised) co_return std::nullopt;
  std::exception_ptr failure;
  bool taken = false;
  try {
    auto init = core_->init(globalState().appState.version);
    taken = co_await std::move(init);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  if (failure) {
    if (const auto fatal = fatalText(failure)) {
      co_await endOnFatalFailure(*fatal);
      co_return *fatal;
    }
    co_return kernelFailureText(failure);
  }
  if (!taken) co_return AppLocalizations::current().proxyStartRefused();
  co_return std::nullopt;
}

QCoro::Task<bool> AppController::restartCore() { co_return co_await restartKernel(true); }

QCoro::Task<bool> AppController::restartKernel(bool apply) {
  QPointer<AppController> self(this);
  // Whatever happens, the flag is down again once the restart has ended.
  const OwnShutdownScope ownShutdown;
  // A running proxy (or one being brought up again) goes through its steps
  // on the new kernel; nothing listens until it has.
  const ProxyRunState before = run_.state();
  const bool running = before == ProxyRunState::running || (before == ProxyRunState::starting && run_.restarting());
  std::optional<std::uint64_t> request;
  if (running) request = run_.askRestart();
  restarting_ = true;
  co_await core_->shutdown();
  if (!self) co_return false;
  restarting_ = false;
  if (request && apply) {
    const StartResult result = co_await runStart(*request);
    if (!self) co_return false;
    initProvider().set(true);
    if (result.failure) {
      run_.lost(*request, QStringLiteral("the kernel could not be brought up again: ") + result.failure->logLine(),
                startAgain());
    }
    co_return result.running;
  }
  const auto down = co_await connectKernel();
  if (!self) co_return false;
  if (down) {
    if (request) {
      run_.lost(*request,
                QStringLiteral("the kernel could not be brought up again: ") +
                    StartFailure{StartStep::kernel, *down}.logLine(),
                startAgain());
    } else {
      globalState().showNotifier(message_text::alone(StartFailure{StartStep::kernel, *down}.reason()));
    }
    co_return false;
  }
  if (request) {
    // Within a set-up: the kernel initialised here, the profile by the set-up
    // that asked, and the listener once that set-up has ended.
    const auto failure = co_await initialiseKernel();
    if (!self) co_return false;
    initProvider().set(true);
    if (failure) {
      run_.lost(*request,
                QStringLiteral("the kernel could not be brought up again: ") +
                    StartFailure{StartStep::initialise, *failure}.logLine(),
                startAgain());
      co_return false;
    }
    if (run_.current(*request)) listenAfterSetup_ = *request;
    co_return true;
  }
  if (apply) {
    co_await initCore();
  } else {
    const auto failure = co_await initialiseKernel();
    if (failure && self)
      globalState().showNotifier(message_text::alone(StartFailure{StartStep::initialise, *failure}.reason()));
  }
  if (!self) co_return false;
  initProvider().set(true);
  co_return true;
}

QCoro::Task<bool> AppController::stopListenerBounded() {
  QPointer<AppController> self(this);
  // No kernel, nothing listens: there is nobody to ask.
  if (!core_->isCompleted()) co_return true;
  auto stop = [](CoreController* core) -> QCoro::Task<std::optional<bool>> {
    co_return co_await core->stopListener();
  }(core_);
  TimeLimit<std::optional<bool>> limit;
  limit.onTimeout = [] { return std::optional<bool>(); };
  limit.limit = options_.stopAnswerLimit;
  const std::optional<bool> answer = co_await withTimeout(std::move(stop), std::move(limit));
  if (answer) co_return *answer;
  if (!self || !core_->isCompleted()) co_return false;
  // A kernel that cannot even stop listening is stuck: it is ended, and the
  // next start brings up a new one.
  commonPrint().log(QStringLiteral("the kernel did not answer the stop in time; it is ended"), LogLevel::warning);
  coreStatusProvider().set(CoreStatus::disconnected);
  globalState().coreRestartPending = true;
  co_await core_->shutdown();
  co_return false;
}
