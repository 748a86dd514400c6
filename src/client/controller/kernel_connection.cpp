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
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "controller/error_text.h"
#include "controller/proxy_listener.h"

namespace {

// The end of the kernel connection that follows is the client's own doing, no
// crash to show: raises GlobalState::coreRestartPending for the scope's life.
struct OwnShutdownScope {
  OwnShutdownScope() { globalState().coreRestartPending = true; }
  OwnShutdownScope(const OwnShutdownScope&) = delete;
  OwnShutdownScope& operator=(const OwnShutdownScope&) = delete;
  ~OwnShutdownScope() { globalState().coreRestartPending = false; }
};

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
  if (!self) co_return false;
  if (failure) {
    if (const auto fatal = fatalText(failure)) {
      coreStatusProvider().set(CoreStatus::disconnected);
      co_await endOnFatalFailure(*fatal);
      co_return false;
    }
    reply = errorText(failure);
  }
  if (reply.isEmpty()) {
    // A kernel started now has taken no configuration yet.
    setupTaken_.reset();
    inForce_.forget();
    coreStatusProvider().set(CoreStatus::connected);
    co_return true;
  }
  commonPrint().log(QStringLiteral("kernel start failed: ") + reply, LogLevel::error);
  coreStatusProvider().set(CoreStatus::disconnected);
  globalState().showNotifier(reply);
  co_return false;
}

QCoro::Task<> AppController::initCore() {
  QPointer<AppController> self(this);
  co_await initKernel();
  if (self && exitCode_ == 0) co_await applyProfile(false);
}

QCoro::Task<> AppController::initKernel() {
  QPointer<AppController> self(this);
  const bool initialised = co_await core_->isInit();
  if (initialised || !self) co_return;
  std::exception_ptr failure;
  try {
    auto init = core_->init(globalState().appState.version);
    co_await std::move(init);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !self) co_return;
  const auto fatal = fatalText(failure);
  if (!fatal) std::rethrow_exception(failure);
  co_await endOnFatalFailure(*fatal);
}

QCoro::Task<bool> AppController::restartCore() { co_return co_await restartKernel(true); }

QCoro::Task<bool> AppController::restartKernel(bool apply) {
  QPointer<AppController> self(this);
  // Whatever happens, the flag is down again once the restart has ended.
  const OwnShutdownScope ownShutdown;
  restarting_ = true;
  co_await core_->shutdown();
  if (!self) co_return false;
  const bool connected = co_await connectCore();
  if (!self) co_return false;
  restarting_ = false;
  if (!connected) co_return false;
  co_return co_await initConnectedKernel(apply);
}

QCoro::Task<bool> AppController::tryStartCore() {
  if (core_->isCompleted()) co_return true;
  QPointer<AppController> self(this);
  // No connection is attached, so no crash of an earlier one is on its way:
  // once this start has ended, the next end of a connection is shown.
  const OwnShutdownScope ownShutdown;
  if (!co_await connectCore()) co_return false;
  if (!self) co_return false;
  co_return co_await initConnectedKernel(true);
}

QCoro::Task<bool> AppController::initConnectedKernel(bool apply) {
  QPointer<AppController> self(this);
  if (apply) {
    co_await initCore();
  } else {
    co_await initKernel();
  }
  if (!self) co_return false;
  initProvider().set(true);
  if (globalState().isStart()) {
    auto resume = startProxyListener();
    const auto refused = co_await std::move(resume);
    if (!self) co_return false;
    if (refused) {
      // The proxy no longer runs: its figures go, and the system proxy follows.
      if (!globalState().proxyStartedAt) clearRunFigures();
      if (!exiting_) {
        tellProxyNotStarted(*refused);
        proxyStoppedByItselfProvider().set(
            QStringLiteral("the kernel brought up again did not start its connection listener: ") + *refused);
      }
    }
  }
  co_return true;
}

QCoro::Task<bool> AppController::stopListenerBounded() {
  QPointer<AppController> self(this);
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
