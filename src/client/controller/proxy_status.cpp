// AppController: the proxy's running state. Start and stop (the later request
// wins), the figures the update loop keeps, and the system proxy that follows.

#include "controller/app_controller.h"
#include "controller/proxy_listener.h"

#include <QStringList>
#include <exception>
#include <utility>
#include <vector>

#include "common/detached.h"
#include "common/print.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::initStatus() {
  const bool wanted = globalState().isStart() || appSettingProvider().value().autoRun;
  QPointer<AppController> self(this);
  co_await updateStatus(wanted);
  if (self && !wanted) addCheckIpNumDebounce();
}

// Ends the start-under-way state when the request that set it ends.
class AppController::StartingShown {
 public:
  StartingShown(QPointer<AppController> controller, std::uint64_t request)
      : controller_(std::move(controller)), request_(request) {}
  StartingShown(const StartingShown&) = delete;
  StartingShown& operator=(const StartingShown&) = delete;
  ~StartingShown() {
    if (!controller_ || controller_->statusWanted_ == request_) proxyStartingProvider().set(false);
  }

 private:
  QPointer<AppController> controller_;
  std::uint64_t request_;
};

QCoro::Task<> AppController::updateStatus(bool isStart) {
  QPointer<AppController> self(this);
  // A later request overtakes this one at any of its waits.
  const std::uint64_t request = ++statusWanted_;
  const auto overtaken = [this, request] { return request != statusWanted_; };
  // A stop ends the wait an earlier start showed; a start shows its own until
  // it ends here, however it ends, unless a later request took over.
  proxyStartingProvider().set(isStart);
  const StartingShown shown(self, request);
  if (isStart) {
    crashRestartUsed_ = false;
    if (!networkSettingProvider().value().systemProxy) {
      networkSettingProvider().update([](NetworkProps props) {
        props.systemProxy = true;
        return props;
      });
    }
    const bool connected = co_await tryStartCore();
    if (!self || overtaken() || exiting_) co_return;
    if (!connected) {
      commonPrint().log(QStringLiteral("the proxy was not started: the kernel is not connected"), LogLevel::warning);
      co_return;
    }
    std::vector<GlobalState::UpdateTask> tasks{
        [self]() -> QCoro::Task<> {
          if (self) co_await self->updateRunTime();
        },
        [self]() -> QCoro::Task<> {
          if (self) co_await self->updateTraffic();
        },
    };
    auto start = startProxyListener(std::move(tasks));
    const auto refused = co_await std::move(start);
    if (!self) co_return;
    // Nothing listens: the figures of a run that was resumed go (the system proxy follows).
    if (refused && !globalState().proxyStartedAt) clearRunFigures();
    if (overtaken() || exiting_) co_return;
    if (refused) {
      tellProxyNotStarted(*refused);
      co_return;
    }
    commonPrint().log(QStringLiteral("proxy started"));
    const auto state = globalState().getSetupState(currentProfileIdProvider().value());
    if (SetupStateExt::needSetup(state, globalState().appliedSetupState)) {
      applyProfileDebounce(false);
    } else {
      addCheckIpNumDebounce();
    }
    co_return;
  }
  co_await globalState().handleStop();
  if (!self || overtaken()) co_return;
  core_->resetTraffic();
  clearRunFigures();
  commonPrint().log(QStringLiteral("proxy stopped"));
  addCheckIpNumDebounce();
}

QCoro::Task<std::optional<QString>> startProxyListener(std::optional<std::vector<GlobalState::UpdateTask>> tasks) {
  bool listening = false;
  QString why;
  try {
    auto start = globalState().handleStart(std::move(tasks));
    listening = co_await std::move(start);
  } catch (const CoreNoReplyError&) {
    why = AppLocalizations::messageForKey(QStringLiteral("kernelGaveNoAnswer"));
  } catch (const std::exception& error) {
    // The kernel's own message.
    why = QString::fromUtf8(error.what());
  }
  if (listening) co_return std::nullopt;
  if (why.isEmpty()) why = AppLocalizations::messageForKey(QStringLiteral("kernelRefusedListener"));
  co_return why;
}

cells::Value<bool>& proxyStartingProvider() {
  static cells::Value<bool> cell(QStringLiteral("proxyStartingProvider"), false);
  return cell;
}

cells::Value<QString>& proxyStoppedByItselfProvider() {
  static cells::Value<QString> cell(QStringLiteral("proxyStoppedByItselfProvider"));
  return cell;
}

void tellProxyNotStarted(const QString& why) {
  commonPrint().log(QStringLiteral("the proxy was not started: ") + why, LogLevel::warning);
  globalState().showNotifier(AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) + why);
}

void AppController::updateStart() {
  runDetached(updateStatus(!cells::read(isStartProvider())), QStringLiteral("Starting or stopping the proxy"));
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
  const Traffic traffic = co_await core_->getTraffic(onlyProxy);
  if (!self || !globalState().isStart()) co_return;
  trafficsProvider().addTraffic(traffic);
  const Traffic total = co_await core_->getTotalTraffic(onlyProxy);
  if (!self || !globalState().isStart()) co_return;
  totalTrafficProvider().set(total);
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
  // The proxy runs, but what follows the system proxy does not go through it.
  if (setting) globalState().showNotifier(AppLocalizations::messageForKey(QStringLiteral("systemProxyNotSet")));
}
