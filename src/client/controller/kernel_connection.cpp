// AppController: the kernel connection. The kernel's presence for whatever
// needs it; bringing the kernel up, initialising it, restarting it, and
// stopping its connection listener within a time limit.

#include "controller/app_controller.h"

#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotimer.h>

#include "common/config_check.h"
#include "common/print.h"
#include "common/with_timeout.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "l10n/reason_texts.h"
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

QCoro::Task<std::optional<StartFailure>> AppController::ensureKernel() {
  QPointer<AppController> self(this);
  const auto gone = [] { return StartFailure{StartStep::kernel, reason_texts::kernelStartCancelled()}; };
  if (exiting_) co_return gone();
  // It runs initialised, and nobody is bringing it up: there is nothing to
  // ask. One that refused its initialisation is asked again.
  if (core_->isCompleted() && !connecting_ && !initialising_ && kernelInitialised_) co_return std::nullopt;
  if (!core_->isCompleted() || connecting_) {
    std::optional<QString> down;
    {
      // No connection is attached, so no end of an earlier one is on its
      // way: once it is up, the next end of a connection is news.
      const OwnShutdownScope ownShutdown;
      down = co_await connectKernel();
    }
    if (!self) co_return gone();
    if (down) co_return StartFailure{StartStep::kernel, *down};
  }
  const auto uninitialised = co_await initialiseKernel();
  if (!self) co_return gone();
  initProvider().set(true);
  if (uninitialised) co_return StartFailure{StartStep::initialise, *uninitialised};
  // "No kernel runs" is no longer true.
  run_.kernelUp();
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppController::kernelForUse() {
  QPointer<AppController> self(this);
  if (exiting_) co_return reason_texts::kernelStartCancelled();
  // A connected kernel is asked as it is: what it runs is the set-ups' concern.
  if (core_->isCompleted() && !connecting_) co_return std::nullopt;
  const auto down = co_await ensureKernel();
  if (!self) co_return reason_texts::kernelStartCancelled();
  if (down) co_return down->reason();
  // A kernel brought up now runs no profile yet: the current one is set up
  // on it, as at start-up. A set-up overtaken by a newer one leaves the work
  // to it, which this need waits for in its turn.
  for (int tries = 0; !setupTaken_; ++tries) {
    if (tries == kSetupTries)
      co_return StartFailure{StartStep::profile, AppLocalizations::current().proxyStartSettingsChanging()}.reason();
    // Its failure is this need's to tell, also that of a set-up it joins.
    auto setup = setupOutcome({.withGroups = true, .forStart = true});
    const std::exception_ptr failure = (co_await std::move(setup)).failure;
    if (!self || exiting_) co_return reason_texts::kernelStartCancelled();
    if (!core_->isCompleted()) co_return AppLocalizations::current().proxyStartKernelStopped();
    if (failure) co_return StartFailure{StartStep::profile, kernelFailureText(failure)}.reason();
  }
  co_return std::nullopt;
}

QCoro::Task<QString> AppController::checkConfig(QByteArray bytes) {
  CoreController* core = core_;
  const auto down = co_await ensureKernel();
  // Without a kernel the check cannot run: that is no acceptance.
  if (down) throw ConfigCheckNotRunError(down->reason());
  auto check = core->validateConfigFormBytes(std::move(bytes));
  co_return co_await std::move(check);
}

void AppController::forgetKernel() {
  kernelInitialised_ = false;
  setupTaken_.reset();
  inForce_.forget();
}

QCoro::Task<bool> AppController::connectCore() {
  const auto failure = co_await connectKernel();
  co_return !failure.has_value();
}

QCoro::Task<std::optional<QString>> AppController::connectKernel() {
  // A second start would replace the kernel the first one brings up.
  if (connecting_) {
    const Completer<std::optional<QString>> running = *connecting_;
    co_return co_await running.future();
  }
  QPointer<AppController> self(this);
  Completer<std::optional<QString>> outcome;
  connecting_ = outcome;
  auto start = startKernel();
  const std::optional<QString> failure = co_await std::move(start);
  if (self) connecting_.reset();
  outcome.complete(failure);
  co_return failure;
}

QCoro::Task<std::optional<QString>> AppController::startKernel() {
  QPointer<AppController> self(this);
  // A start replaces whatever kernel there was, and what it had taken.
  forgetKernel();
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
    forgetKernel();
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
  // The kernel is asked once, whoever else asks meanwhile.
  if (initialising_) {
    const Completer<std::optional<QString>> running = *initialising_;
    co_return co_await running.future();
  }
  QPointer<AppController> self(this);
  Completer<std::optional<QString>> outcome;
  initialising_ = outcome;
  auto initialise = initialiseOnce();
  const std::optional<QString> failure = co_await std::move(initialise);
  if (self) {
    initialising_.reset();
    kernelInitialised_ = !failure && core_->isCompleted();
  }
  outcome.complete(failure);
  co_return failure;
}

QCoro::Task<std::optional<QString>> AppController::initialiseOnce() {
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
    try {
      co_return co_await core->stopListener();
    } catch (const CoreNotRunningError&) {
      // The kernel went away meanwhile: nothing listens.
      co_return true;
    }
  }(core_);
  TimeLimit<std::optional<bool>> limit;
  limit.onTimeout = [] { return std::optional<bool>(); };
  limit.limit = options_.stopAnswerLimit;
  const std::optional<bool> answer = co_await withTimeout(std::move(stop), std::move(limit));
  if (answer) co_return *answer;
  if (!self || !core_->isCompleted()) co_return false;
  // A kernel that cannot even stop listening is stuck: it is ended, and the
  // next need brings up a new one.
  commonPrint().log(QStringLiteral("the kernel did not answer the stop in time; it is ended"), LogLevel::warning);
  coreStatusProvider().set(CoreStatus::disconnected);
  forgetKernel();
  globalState().coreRestartPending = true;
  co_await core_->shutdown();
  co_return false;
}
