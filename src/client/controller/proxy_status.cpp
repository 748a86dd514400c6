// AppController: the proxy's running state. Starts, restarts and stops go
// through the proxy's one owner (ProxyRun); a start runs every step in turn
// and is running only when each answered that it worked. The figures the
// update loop keeps, and the system proxy that follows the state.

#include "controller/app_controller.h"

#include <QStringList>
#include <exception>
#include <utility>
#include <vector>

#include "common/detached.h"
#include "common/print.h"
#include "controller/error_text.h"
#include "controller/kernel_failure.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::initStatus() {
  // A screen that started the proxy during the start-up keeps it started.
  const bool wanted = !pressStarts(run_.state()) || autoRunWanted();
  if (wanted) {
    co_await startProxy();
    co_return;
  }
  QPointer<AppController> self(this);
  co_await stopProxy();
  if (self) addCheckIpNumDebounce();
}

QCoro::Task<> AppController::updateStatus(bool isStart) {
  if (isStart) {
    co_await startProxy();
  } else {
    co_await stopProxy();
  }
}

void AppController::updateStart() {
  runDetached(updateStatus(pressStarts(run_.state())), QStringLiteral("Starting or stopping the proxy"));
}

QCoro::Task<AppController::StartResult> AppController::startProxy() {
  QPointer<AppController> self(this);
  if (exiting_) co_return StartResult{};
  switch (run_.state()) {
    case ProxyRunState::running:
      co_return StartResult{.running = true};
    case ProxyRunState::starting:
      // One start at a time: a second request is the first one's.
      co_await run_.settled();
      co_return StartResult{.running = self && run_.state() == ProxyRunState::running};
    case ProxyRunState::stopped:
    case ProxyRunState::stopping:
      break;
  }
  const std::uint64_t request = run_.askStart();
  auto allowed = accountAllowsStart(request);
  if (!co_await std::move(allowed)) co_return StartResult{};
  if (!networkSettingProvider().value().systemProxy) {
    networkSettingProvider().update([](NetworkProps props) {
      props.systemProxy = true;
      return props;
    });
  }
  StartResult result = co_await runStart(request);
  if (!self) co_return result;
  if (result.failure) {
    // Another try helps unless there is nothing to run.
    std::optional<MessageAction> again;
    if (result.failure->step != StartStep::noProfile) again = startAgain();
    run_.failed(request, *result.failure, std::move(again));
  }
  co_return result;
}

QCoro::Task<AppController::StartResult> AppController::runStart(std::uint64_t request) {
  QPointer<AppController> self(this);
  const auto goesOn = [this, &self, request] { return self && run_.current(request) && !exiting_; };
  // A step that failed because the kernel went away says so.
  const auto failedAt = [this](StartStep step, QString detail) {
    const bool askedTheKernel =
        step == StartStep::initialise || step == StartStep::profile || step == StartStep::listener;
    if (askedTheKernel && !core_->isCompleted())
      detail = AppLocalizations::current().proxyStartKernelStopped();
    return StartResult{.running = false, .failure = StartFailure{step, std::move(detail)}};
  };

  // 1. The kernel up and initialised: brought up by its owner when none runs
  //    (with a need under way, once), asked whether it is initialised when it runs.
  std::optional<StartFailure> down;
  if (!core_->isCompleted()) {
    down = co_await ensureKernel();
  } else if (auto uninitialised = co_await initialiseKernel()) {
    down = StartFailure{StartStep::initialise, std::move(*uninitialised)};
  }
  if (!goesOn()) co_return StartResult{};
  initProvider().set(true);
  if (down) co_return failedAt(down->step, down->detail);

  // 2. The current profile applied: config.yaml written and loaded. Without
  //    one of its own, the signed-in account's subscription is imported first.
  std::optional<StartFailure> noSubscription = co_await accountProfile(request);
  if (!goesOn()) co_return StartResult{};
  if (noSubscription) co_return failedAt(noSubscription->step, noSubscription->detail);
  if (auto failure = co_await applyForStart(request)) co_return failedAt(failure->step, failure->detail);
  if (!goesOn()) co_return StartResult{};

  // 3. The listener started.
  if (auto failure = co_await listenForStart(request)) co_return failedAt(failure->step, failure->detail);
  if (!goesOn()) co_return StartResult{};

  run_.reached(request);
  commonPrint().log(QStringLiteral("proxy started"));
  addCheckIpNumDebounce();
  co_return StartResult{.running = true};
}

bool AppController::setupMatchesCurrent() const {
  return setupTaken_ && setupTaken_->setupState == globalState().getSetupState(currentProfileIdProvider().value());
}

QCoro::Task<std::optional<StartFailure>> AppController::applyForStart(std::uint64_t request) {
  QPointer<AppController> self(this);
  if (!currentProfileRunnable()) {
    if (cells::read(currentProfileProvider()))
      commonPrint().log(QStringLiteral("the current profile holds another account's subscription"));
    co_return StartFailure{StartStep::noProfile, {}};
  }
  // The kernel runs the current profile already (its set-up on this
  // connection), unless a newer change waits for its own set-up.
  if (setupMatchesCurrent()) co_return std::nullopt;
  for (int tries = 0; !setupMatchesCurrent(); ++tries) {
    if (tries == kSetupTries)
      co_return StartFailure{StartStep::profile,
                             AppLocalizations::current().proxyStartSettingsChanging()};
    const bool tunWanted = patchKarvoConfigProvider().value().tun.enable;
    auto setup = setupOutcome({.withGroups = false, .forStart = true});
    const std::exception_ptr failure = (co_await std::move(setup)).failure;
    if (!self || !run_.current(request) || exiting_) co_return std::nullopt;
    // Rights for TUN refused: TUN is off now (the user is told), and the
    // start goes on without it.
    if (failure && tunWanted && !patchKarvoConfigProvider().value().tun.enable) {
      globalState().showNotifier(errorText(failure));
      continue;
    }
    if (failure) co_return StartFailure{StartStep::profile, kernelFailureText(failure)};
  }
  // What the new set-up brought.
  co_await updateGroups();
  if (!self || !run_.current(request) || exiting_) co_return std::nullopt;
  try {
    co_await updateProviders();
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("the providers could not be read: ") + QString::fromUtf8(e.what()),
                      LogLevel::warning);
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<StartFailure>> AppController::listenForStart(std::uint64_t request) {
  QPointer<AppController> self(this);
  bool listening = false;
  std::exception_ptr failure;
  try {
    auto start = globalState().startListener();
    listening = co_await std::move(start);
  } catch (...) {
    failure = std::current_exception();
  }
  // A later request (a stop) has the last word.
  if (!self || !run_.current(request) || exiting_) co_return std::nullopt;
  if (failure) co_return StartFailure{StartStep::listener, kernelFailureText(failure)};
  if (!listening) co_return StartFailure{StartStep::listener, {}};
  QPointer<AppController> owner(this);
  std::vector<GlobalState::UpdateTask> tasks{
      [owner]() -> QCoro::Task<> {
        if (owner) co_await owner->updateRunTime();
      },
      [owner]() -> QCoro::Task<> {
        if (owner) co_await owner->updateTraffic();
      },
  };
  globalState().recordStart(std::move(tasks));
  co_return std::nullopt;
}

QCoro::Task<> AppController::stopProxy() {
  QPointer<AppController> self(this);
  const std::uint64_t request = run_.askStop();
  co_await globalState().handleStop();
  if (!self || !run_.current(request)) co_return;
  if (core_->isCompleted()) core_->resetTraffic();
  clearRunFigures();
  run_.ended(request);
  commonPrint().log(QStringLiteral("proxy stopped"));
  addCheckIpNumDebounce();
}

QCoro::Task<> AppController::resumeAfterSetup(std::uint64_t request, std::optional<QString> failure) {
  QPointer<AppController> self(this);
  if (!run_.current(request) || exiting_) co_return;
  const QString why = QStringLiteral("the kernel could not be brought up again: ");
  if (!failure && !setupMatchesCurrent()) failure = AppLocalizations::current().proxyStartSettingsChanging();
  if (failure) {
    run_.lost(request, why + StartFailure{StartStep::profile, *failure}.logLine(), startAgain());
    co_return;
  }
  const auto refused = co_await listenForStart(request);
  if (!self || !run_.current(request) || exiting_) co_return;
  if (refused) {
    run_.lost(request, why + refused->logLine(), startAgain());
    co_return;
  }
  run_.reached(request);
  commonPrint().log(QStringLiteral("proxy started again"));
}

MessageAction AppController::startAgain() {
  QPointer<AppController> self(this);
  // The keyboard that pressed it goes on to the control that shows the start.
  return MessageAction{AppLocalizations::current().start(),
                       [self] {
                         if (self && !self->exiting_)
                           runDetached(self->updateStatus(true), QStringLiteral("Starting the proxy again"));
                       },
                       QString::fromLatin1(kProxySwitchTarget)};
}

QCoro::Task<> AppController::updateRunTime() {
  const auto& started = globalState().proxyStartedAt;
  if (!started) {
    runTimeProvider().set(std::nullopt);
    co_return;
  }
  runTimeProvider().set(globalState().now().millisecondsSinceEpoch() - started->millisecondsSinceEpoch());
}

QCoro::Task<> AppController::updateTraffic() {
  QPointer<AppController> self(this);
  const bool onlyProxy = appSettingProvider().value().onlyStatisticsProxy;
  // An answer that arrives after the proxy stopped would bring back the
  // figures the stop cleared.
  // A kernel that went away gives no figures: no zero is drawn for it, and
  // its loss is told as such.
  try {
    const Traffic traffic = co_await core_->getTraffic(onlyProxy);
    if (!self || !globalState().isStart()) co_return;
    trafficsProvider().addTraffic(traffic);
    const Traffic total = co_await core_->getTotalTraffic(onlyProxy);
    if (!self || !globalState().isStart()) co_return;
    totalTrafficProvider().set(total);
  } catch (const CoreNotRunningError&) {
  }
}

void AppController::clearRunFigures() {
  trafficsProvider().clear();
  totalTrafficProvider().set(Traffic{});
  runTimeProvider().set(std::nullopt);
}

void AppController::applySystemProxy(const ProxyState& state) {
  // Once the exit has begun nothing sets the system proxy: a start that ends
  // after it (the kernel answering its listener late) is overtaken.
  const QStringList bypass(state.bassDomain.begin(), state.bassDomain.end());
  const bool setting = state.isStart && state.systemProxy && !exiting_;
  const bool taken = setting ? options_.startSystemProxy(state.port, bypass) : options_.stopSystemProxy();
  if (taken) return;
  commonPrint().log(QStringLiteral("the system did not take the proxy setting"), LogLevel::warning);
  // The proxy runs, but what follows the system proxy does not go through it;
  // the notice goes when the proxy stops.
  if (setting) run_.tell(AppLocalizations::messageForKey(QStringLiteral("systemProxyNotSet")));
}
