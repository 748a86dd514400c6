#include "controller/app_controller.h"

#include <QFile>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorotimer.h>

#include "common/auto_launch.h"
#include "common/debouncer.h"
#include "common/detached.h"
#include "common/link_manager.h"
#include "common/preferences.h"
#include "common/print.h"
#include "common/profile_extension.h"
#include "common/retry.h"
#include "common/system.h"
#include "common/with_timeout.h"
#include "common/app_path.h"
#include "core/controller.h"
#include "core/errors.h"
#include "kernel_config/kernel_config.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "controller/error_text.h"
#include "controller/startup.h"
#include "controller/system_proxy_sink.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kSaveDebounce{3000};

void logLine(const QString& text, LogLevel level = LogLevel::info) { commonPrint().log(text, level); }

QStringList toStringList(const std::vector<QString>& values) { return QStringList(values.begin(), values.end()); }

// Lowers GlobalState::coreRestartPending when it goes out of scope.
struct LowerRestartFlag {
  LowerRestartFlag() = default;
  LowerRestartFlag(const LowerRestartFlag&) = delete;
  LowerRestartFlag& operator=(const LowerRestartFlag&) = delete;
  ~LowerRestartFlag() { globalState().coreRestartPending = false; }
};

}  // namespace

AppController::AppController(AppControllerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), core_(options_.core ? options_.core : &coreController()) {
  if (!options_.ports.window) options_.ports.window = std::make_shared<HeadlessWindow>();
  if (!options_.ports.tray) options_.ports.tray = std::make_shared<HeadlessTray>();
  if (!options_.ports.dialogs) options_.ports.dialogs = std::make_shared<HeadlessDialogs>();
  if (!options_.authorizeCore) options_.authorizeCore = [] { return system().authorizeCore(); };
  // The registered sink (the "proxy" channel), read at each call.
  if (!options_.startSystemProxy)
    options_.startSystemProxy = [](int port, const QStringList& bypass) { return systemProxySink().start(port, bypass); };
  if (!options_.stopSystemProxy) options_.stopSystemProxy = [] { return systemProxySink().stop(); };
  // The update loop's kernel listener goes to this controller's kernel.
  CoreController* core = core_;
  globalState().useListenerCalls([core] { return core->startListener(); }, [this] { return stopListenerBounded(); });
}

AppController::~AppController() {
  // Set-up requests waiting for the running one end at the next turn of the
  // event loop (they see the controller gone): the running one may never
  // resume, its kernel going too, and their wait would be left behind.
  std::exchange(setupEnded_, Completer<void>()).complete();
  std::exchange(rightsFree_, Completer<void>()).complete();
  globalState().useListenerCalls([] { return coreController().startListener(); },
                                 [] { return coreController().stopListener(); });
}

Preferences& AppController::store() const {
  return options_.preferences ? *options_.preferences : preferences();
}

// ---- start-up ----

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

  const bool storeOpen = co_await handlePreference();
  if (!self || !storeOpen) co_return;
  tellSettingsRecovered();
  const bool connected = co_await connectCore();
  if (!self) co_return;
  if (connected) {
    co_await initCore();
    if (!self) co_return;
    co_await initStatus();
    if (!self) co_return;
  }
  initProvider().set(true);
}

void AppController::tellSettingsRecovered() {
  if (options_.settingsBackups.empty() || options_.serviceMode) return;
  const auto texts = AppLocalizations::current();
  const QString paths = toStringList(options_.settingsBackups).join(QStringLiteral(", "));
  runDetached(options_.ports.dialogs->showMessage(texts.tip(), texts.settingsRecovered(paths), false),
              QStringLiteral("Telling of the settings backup"));
}

QCoro::Task<bool> AppController::handlePreference() {
  if (store().isInit()) co_return true;
  const auto l10n = AppLocalizations::current();
  auto question = options_.ports.dialogs->showMessage(l10n.tip(), l10n.cacheCorrupt(), true);
  const auto answer = co_await std::move(question);
  // The damaged file holds the account's keys too: it is kept aside, not deleted.
  if (answer.value_or(false)) static_cast<void>(store().setAsideDamagedFile());
  try {
    co_await handleExit();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("exit failed: ") + QString::fromUtf8(e.what()), LogLevel::warning);
  }
  co_return false;
}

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
  if (failure) reply = errorText(failure);
  if (reply.isEmpty()) {
    // A kernel started now has taken no configuration yet.
    setupTaken_.reset();
    inForce_.forget();
    coreStatusProvider().set(CoreStatus::connected);
    co_return true;
  }
  logLine(QStringLiteral("kernel start failed: ") + reply, LogLevel::error);
  coreStatusProvider().set(CoreStatus::disconnected);
  globalState().showNotifier(reply);
  co_return false;
}

QCoro::Task<> AppController::initCore() {
  QPointer<AppController> self(this);
  co_await initKernel();
  if (self) co_await applyProfile(false);
}

QCoro::Task<> AppController::initKernel() {
  const bool initialised = co_await core_->isInit();
  if (!initialised) co_await core_->init(globalState().appState.version);
}

QCoro::Task<> AppController::initStatus() {
  const bool wanted = globalState().isStart() || appSettingProvider().value().autoRun;
  QPointer<AppController> self(this);
  co_await updateStatus(wanted);
  if (self && !wanted) addCheckIpNumDebounce();
}

void AppController::initLink() {
  QPointer<AppController> self(this);
  linkManager().initAppLinksListen([self](const QString& url) {
    if (!self) return;
    auto ask = [](QPointer<AppController> controller, QString url) -> QCoro::Task<> {
      const auto l10n = AppLocalizations::current();
      const QString title = l10n.add() + l10n.profile();
      const QString message = l10n.doYouWantToPass() + QStringLiteral(" ") + url + QStringLiteral(" ") + l10n.create() +
                              l10n.profile();
      auto question = controller->ports().dialogs->showMessage(title, message, true);
      const auto answer = co_await std::move(question);
      if (!controller || !answer.value_or(false) || !controller->options_.addProfileFormURL) co_return;
      co_await controller->options_.addProfileFormURL(url);
    };
    runDetached(ask(self, url), QStringLiteral("Importing a linked profile"));
  });
}

QCoro::Task<> AppController::autoUpdateProfiles() {
  if (!options_.updateProfileWithLatestUrl) co_return;
  QPointer<AppController> self(this);
  const auto profiles = profilesProvider().value();
  for (const auto& profile : profiles) {
    if (!profile.autoUpdate) continue;
    if (profile.lastUpdateDate &&
        !(profile.lastUpdateDate->addMicroseconds(profile.autoUpdateDuration.count()) < globalState().now()))
      continue;
    if (profile.url.isEmpty()) continue;
    try {
      auto update = options_.updateProfileWithLatestUrl(profile);
      co_await std::move(update);
    } catch (const std::exception& e) {
      logLine(QString::fromUtf8(e.what()), LogLevel::warning);
    }
    if (!self) co_return;
  }
}

// ---- the kernel ----

QCoro::Task<bool> AppController::restartCore() { co_return co_await restartKernel(true); }

QCoro::Task<bool> AppController::restartKernel(bool apply) {
  QPointer<AppController> self(this);
  // The end of the connection shut down here is no crash to show; whatever
  // happens, the flag is down again once the restart has ended.
  const LowerRestartFlag lower;
  globalState().coreRestartPending = true;
  restarting_ = true;
  co_await core_->shutdown();
  if (!self) co_return false;
  const bool connected = co_await connectCore();
  if (!self) co_return false;
  restarting_ = false;
  if (!connected) co_return false;
  if (apply) {
    co_await initCore();
  } else {
    co_await initKernel();
  }
  if (!self) co_return false;
  initProvider().set(true);
  if (globalState().isStart()) {
    auto resume = globalState().handleStart();
    co_await std::move(resume);
  }
  co_return true;
}

QCoro::Task<bool> AppController::tryStartCore() {
  if (core_->isCompleted()) co_return true;
  QPointer<AppController> self(this);
  // No connection is attached, so no crash of an earlier one is on its way:
  // once this start has ended, the next end of a connection is shown.
  const LowerRestartFlag lower;
  globalState().coreRestartPending = true;
  if (!co_await connectCore()) co_return false;
  if (!self) co_return false;
  co_await initCore();
  if (!self) co_return false;
  initProvider().set(true);
  if (globalState().isStart()) {
    auto resume = globalState().handleStart();
    co_await std::move(resume);
  }
  co_return true;
}

QCoro::Task<Result<bool>> AppController::requestAdmin(bool enable, bool forSetup) {
  QPointer<AppController> self(this);
  // The set-up that the restart through a helper installed just now runs checks
  // the rights again: the request that restarts waits for it.
  const bool nested = forSetup && adminRestarting_;
  // What an overtaken request gives: nothing changes; a set-up goes on with
  // the rights in force, which the asking request brings up to date itself.
  const auto leave = [forSetup] {
    return forSetup ? Result<bool>::success(realTunEnableProvider().value()) : Result<bool>::error(QString());
  };
  std::uint64_t wish = rightsWanted_;
  if (!nested) {
    // A set-up does not wait for an open prompt.
    if (forSetup && rightsBusy_) co_return leave();
    wish = ++rightsWanted_;
    // One rights request at a time, and the latest wish wins: a request made
    // while a prompt is open waits for its answer, and only the newest of the
    // waiting ones goes on.
    while (rightsBusy_) {
      auto free = rightsFree_.future();
      co_await std::move(free);
      if (!self) co_return Result<bool>::error(QString());
    }
    if (wish != rightsWanted_) co_return leave();
  }
  const bool inForce = realTunEnableProvider().value();
  if (enable && !inForce) {
    if (!nested) rightsBusy_ = true;
    const auto release = [this, nested] {
      if (nested) return;
      rightsBusy_ = false;
      QTimer::singleShot(0, [free = std::exchange(rightsFree_, Completer<void>())]() mutable { free.complete(); });
    };
    const auto authorize = options_.authorizeCore;
    AuthorizeCode code = AuthorizeCode::error;
    std::exception_ptr failure;
    try {
      code = co_await authorize();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return Result<bool>::error(QString());
    if (failure) {
      release();
      std::rethrow_exception(failure);
    }
    // The user changed the wish while the prompt was open: a refusal does not
    // turn TUN off, the newer request decides.
    if (code == AuthorizeCode::error && !nested && wish != rightsWanted_) {
      release();
      co_return leave();
    }
    // The restart through a helper installed just now asks again; a second
    // install means the helper does not run, so rights are not there.
    if (code == AuthorizeCode::success && adminRestarting_) code = AuthorizeCode::error;
    if (code == AuthorizeCode::success) {
      adminRestarting_ = true;
      try {
        // Within a set-up the restart only brings the kernel up through the
        // helper; the set-up that asked goes on once the rights are checked.
        co_await restartKernel(!forSetup);
        if (self && forSetup) {
          code = co_await authorize();
          if (code == AuthorizeCode::success) code = AuthorizeCode::error;
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (!self) co_return Result<bool>::error(QString());
      adminRestarting_ = false;
      if (failure) {
        release();
        std::rethrow_exception(failure);
      }
      if (!forSetup) {
        release();
        co_return Result<bool>::error(QString());
      }
    }
    if (code == AuthorizeCode::error) {
      patchKarvoConfigProvider().updateState([](KarvoConfig patch) -> std::optional<KarvoConfig> {
        patch.tun.enable = false;
        return patch;
      });
      release();
      throw std::runtime_error(AppLocalizations::current().tunDesc().toStdString());
    }
    realTunEnableProvider().set(enable);
    release();
    co_return Result<bool>::success(enable);
  }
  realTunEnableProvider().set(enable);
  co_return Result<bool>::success(enable);
}

QCoro::Task<> AppController::updateStatus(bool isStart) {
  QPointer<AppController> self(this);
  // A later request overtakes this one at any of its waits.
  const std::uint64_t request = ++statusWanted_;
  const auto overtaken = [this, request] { return request != statusWanted_; };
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
      logLine(QStringLiteral("the proxy was not started: the kernel is not connected"), LogLevel::warning);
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
    auto start = globalState().handleStart(std::move(tasks));
    co_await std::move(start);
    if (!self || overtaken() || exiting_) co_return;
    logLine(QStringLiteral("proxy started"));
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
  trafficsProvider().clear();
  totalTrafficProvider().set(Traffic{});
  runTimeProvider().set(std::nullopt);
  logLine(QStringLiteral("proxy stopped"));
  addCheckIpNumDebounce();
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
  logLine(QStringLiteral("the kernel did not answer the stop in time; it is ended"), LogLevel::warning);
  coreStatusProvider().set(CoreStatus::disconnected);
  globalState().coreRestartPending = true;
  co_await core_->shutdown();
  co_return false;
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

void AppController::stopProxyWithoutKernel() {
  auto& state = globalState();
  state.proxyStartedAt.reset();
  state.stopUpdateTasks();
  trafficsProvider().clear();
  totalTrafficProvider().set(Traffic{});
  runTimeProvider().set(std::nullopt);
  // The listener clears it too when it watches; clearing twice is harmless.
  options_.stopSystemProxy();
  // The user saw the kernel's own message with the crash; the stopped state shows the rest.
  logLine(QStringLiteral("proxy stopped: the kernel could not be kept running"), LogLevel::warning);
}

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
  if (!self || ownShutdown || restarting_ || exiting_ || crashRestarting_ || !state.isStart()) co_return;

  if (crashRestartUsed_) {
    logLine(QStringLiteral("the kernel stopped again while the proxy ran: ") + message, LogLevel::error);
    stopProxyWithoutKernel();
    co_return;
  }
  crashRestartUsed_ = true;
  crashRestarting_ = true;
  logLine(QStringLiteral("the kernel stopped while the proxy ran (") + message + QStringLiteral("); restarting it"),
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
  logLine(QStringLiteral("the kernel was restarted"));
}

// ---- configuration ----

QCoro::Task<> AppController::applyProfile(bool silence) {
  QPointer<AppController> self(this);
  bool ran = false;
  if (silence) {
    ran = co_await runSetup({.withGroups = true});
  } else {
    std::function<QCoro::Task<>()> steps = [self, &ran]() -> QCoro::Task<> {
      if (self) ran = co_await self->runSetup({.withGroups = true});
    };
    auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
    co_await std::move(run);
  }
  if (self && ran) addCheckIpNumDebounce();
}

void AppController::applyProfileDebounce(bool silence) {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::applyProfile, [self, silence] {
    if (self) runDetached(self->applyProfile(silence), QStringLiteral("Applying the profile"));
  });
}

QCoro::Task<bool> AppController::runSetup(SetupRequest request) {
  QPointer<AppController> self(this);
  const std::uint64_t ticket = ++setupWanted_;
  groupsWanted_ = groupsWanted_ || request.withGroups;
  while (setupRunning_) {
    auto ended = setupEnded_.future();
    co_await std::move(ended);
    if (!self) co_return false;
  }
  // A newer request waits too: it runs instead, with the groups if either wants them.
  if (superseded(ticket)) co_return false;
  setupRunning_ = true;
  setupEnded_ = Completer<void>();
  const bool withGroups = groupsWanted_;
  groupsWanted_ = false;
  std::exception_ptr failure;
  try {
    if (withGroups) {
      co_await applyProfileSteps(ticket);
    } else {
      co_await setupKarvoConfigSteps(ticket);
    }
  } catch (const SetupSupersededError&) {
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  const bool overtaken = superseded(ticket);
  // The work an overtaken set-up did not finish falls to the newer one.
  if (overtaken && withGroups) groupsWanted_ = true;
  setupRunning_ = false;
  // Waiting requests resume from the event loop, never inside this one, and
  // also when the controller is gone meanwhile (they see that and end).
  QTimer::singleShot(0, [ended = setupEnded_]() mutable { ended.complete(); });
  if (failure && !overtaken) std::rethrow_exception(failure);
  co_return !overtaken;
}

QCoro::Task<> AppController::applyProfileSteps(std::uint64_t ticket) {
  QPointer<AppController> self(this);
  std::function<QCoro::Task<>()> setup = [self, ticket]() -> QCoro::Task<> {
    if (!self) co_return;
    try {
      co_await self->setupKarvoConfigSteps(ticket);
    } catch (const SetupSupersededError&) {
      // Nothing to show: the newer set-up follows.
    }
  };
  // A failed set-up is shown; the groups and providers are still read.
  auto run = safeRun(std::move(setup), SafeRun{.needLoading = true});
  co_await std::move(run);
  if (!self || superseded(ticket)) co_return;
  co_await updateGroups();
  if (!self || superseded(ticket)) co_return;
  co_await updateProviders();
}

QCoro::Task<> AppController::setupKarvoConfig() {
  QPointer<AppController> self(this);
  std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
    if (self) co_await self->runSetup({.withGroups = false});
  };
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
  co_await std::move(run);
}

QCoro::Task<> AppController::setupKarvoConfigSteps(std::uint64_t ticket) {
  QPointer<AppController> self(this);
  if (const auto profile = cells::read(currentProfileProvider())) {
    auto restore = ProfileExtension::checkAndUpdate(*profile);
    co_await std::move(restore);
    if (!self) co_return;
  }
  if (superseded(ticket)) throw SetupSupersededError();
  KarvoConfig patch = patchKarvoConfigProvider().value();
  const KarvoConfig sent = patch;
  if (options_.serviceMode) {
    // Without a window nobody can grant rights: the headless kernel runs without TUN.
    patch.tun.enable = false;
  } else {
    const Result<bool> admin = co_await requestAdmin(patch.tun.enable, true);
    if (!self || admin.isError()) co_return;
    patch.tun.enable = realTunEnableProvider().value();
  }
  if (superseded(ticket)) throw SetupSupersededError();
  if (patch.externalController == ExternalControllerStatus::open) patch.secret = controlApiSecret();
  const SetupState setupState = globalState().getSetupState(currentProfileIdProvider().value());
  auto inputs = KernelConfigInputs::fromSettings(globalState().config, patch, setupState);
  SetupInputs taken{patch, setupState, inputs.setupParams};
  // The kernel runs these already: one change makes one set-up, however many
  // requests it caused.
  if (setupTaken_ == taken) co_return;
  auto setup = kernelconfig::setupConfig(*core_, std::move(inputs), [self, ticket] {
    return !self || self->superseded(ticket);
  });
  const QString reply = co_await std::move(setup);
  if (!self) co_return;
  if (!reply.isEmpty()) {
    // The pages go back to what the kernel runs with; the notice says why.
    inForce_.refused(sent, SettingsInForce::Carried::all);
    throw std::runtime_error(reply.toStdString());
  }
  // Only a set-up the kernel took counts as applied.
  globalState().appliedSetupState = setupState;
  setupTaken_ = std::move(taken);
  inForce_.taken(sent, SettingsInForce::Carried::all);
}

void AppController::setupKarvoConfigDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::setupKarvoConfig, [self] {
    if (self) runDetached(self->setupKarvoConfig(), QStringLiteral("Setting the kernel up"));
  });
}

void AppController::checkNeedSetup() {
  if (!globalState().isStart()) return;
  const auto state = globalState().getSetupState(currentProfileIdProvider().value());
  if (SetupStateExt::needSetup(state, globalState().appliedSetupState)) setupKarvoConfigDebounce();
}

QString AppController::controlApiSecret() {
  if (!patchKarvoConfigProvider().value().hasSecret()) {
    const QString secret = KarvoConfig::newSecret();
    patchKarvoConfigProvider().updateState([&secret](KarvoConfig patch) -> std::optional<KarvoConfig> {
      patch.secret = secret;
      return patch;
    });
  }
  return patchKarvoConfigProvider().value().secret.value_or(QString());
}

QCoro::Task<> AppController::updateKarvoConfig() {
  QPointer<AppController> self(this);
  // A set-up in the kernel loads a config.yaml written from the settings it
  // read when it began: an update sent meanwhile would be undone by it. The
  // update waits for it and then sends the settings as they are.
  while (setupRunning_) {
    auto ended = setupEnded_.future();
    co_await std::move(ended);
    if (!self) co_return;
  }
  std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    UpdateParams params = cells::read(updateParamsProvider());
    const KarvoConfig sent = patchKarvoConfigProvider().value();
    // The update that opens the control API carries its secret.
    if (params.externalController == ExternalControllerStatus::open) params.secret = self->controlApiSecret();
    if (self->options_.serviceMode) {
      // Without a window nobody can grant rights: the headless kernel runs without TUN.
      params.tun.enable = false;
    } else {
      const Result<bool> admin = co_await self->requestAdmin(params.tun.enable);
      if (!self || admin.isError()) co_return;
      params.tun.enable = realTunEnableProvider().value();
    }
    auto update = self->core().updateConfig(std::move(params));
    const QString reply = co_await std::move(update);
    if (!self) co_return;
    if (!reply.isEmpty()) {
      self->inForce_.refused(sent, SettingsInForce::Carried::live);
      throw std::runtime_error(reply.toStdString());
    }
    self->inForce_.taken(sent, SettingsInForce::Carried::live);
  };
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
  co_await std::move(run);
}

void AppController::updateKarvoConfigDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::updateKarvoConfig, [self] {
    if (self) runDetached(self->updateKarvoConfig(), QStringLiteral("Updating the kernel settings"));
  });
}

void AppController::handleChangeProfile() {
  delayDataSourceProvider().set({});
  runDetached(applyProfile(false), QStringLiteral("Applying the profile"));
  logsProvider().set(FixedList<Log>(500));
  requestsProvider().set(FixedList<TrackerInfo>(500));
}

QCoro::Task<Json> AppController::getConfigMap(QString profileId) {
  QString failure;
  try {
    const SetupState setupState = globalState().getSetupState(profileId);
    KarvoConfig patch = patchKarvoConfigProvider().value();
    if (patch.externalController == ExternalControllerStatus::open) patch.secret = controlApiSecret();
    auto inputs = KernelConfigInputs::fromSettings(globalState().config, patch, setupState);
    auto making = kernelconfig::makeRealConfig(*core_, std::move(inputs));
    co_return co_await std::move(making);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  logLine(QStringLiteral("getConfigMap ") + profileId + QStringLiteral(": ") + failure, LogLevel::warning);
  globalState().showNotifier(failure);
  co_return Json::object();
}

QCoro::Task<> AppController::updateGroups() {
  QPointer<AppController> self(this);
  logLine(QStringLiteral("updateGroups"));
  const std::uint64_t read = ++groupsRead_;
  const auto profile = cells::read(currentProfileProvider());
  // Without a profile the kernel runs the empty configuration: only its
  // built-in entries are left, and no group of an earlier profile is shown.
  if (!profile) {
    groupsProvider().set({});
    co_return;
  }
  try {
    const auto sortType = proxiesStyleSettingProvider().value().sortType;
    // Only a sort by delay reads the delays: no copy of the store otherwise.
    const auto delayMap = sortType == ProxiesSortType::delay ? delayDataSourceProvider().value() : DelayMap{};
    const auto testUrl = appSettingProvider().value().testUrl;
    const SelectedMap selectedMap = profile->selectedMap;
    CoreController* core = core_;
    // The kernel is asked only while the controller (and so its kernel bridge)
    // lives; once it is gone no further try is made or waited for.
    auto fetch = [self, core, testUrl, delayMap, selectedMap, sortType]() -> QCoro::Task<std::vector<Group>> {
      if (!self) co_return std::vector<Group>{};
      auto groups = core->getProxiesGroups(testUrl, delayMap, selectedMap, sortType);
      co_return co_await std::move(groups);
    };
    auto attempts =
        retry([self](const std::vector<Group>& groups) { return self && groups.empty(); }, fetch);
    auto groups = co_await std::move(attempts);
    if (!self) co_return;
    // Groups read for a profile that is no longer the current one, or overtaken
    // by a later read (another sort order, another selection), are not shown.
    if (currentProfileIdProvider().value() != profile->id || read != groupsRead_) co_return;
    groupsProvider().set(std::move(groups));
  } catch (const std::exception& e) {
    logLine(QStringLiteral("updateGroups error: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    if (self && read == groupsRead_) groupsProvider().set({});
  }
}

void AppController::updateGroupsDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::updateGroups, [self] {
    if (self) runDetached(self->updateGroups(), QStringLiteral("updateGroups"));
  });
}

QCoro::Task<> AppController::updateProviders() {
  QPointer<AppController> self(this);
  auto providers = co_await core_->getExternalProviders();
  if (self) providersProvider().set(std::move(providers));
}

void AppController::addCheckIpNumDebounce() {
  debouncer().call(FunctionTag::addCheckIpNum, [] { checkIpNumProvider().add(); });
}

void AppController::setDelay(const Delay& delay) { delayDataSourceProvider().setDelay(delay); }

void AppController::applySystemProxy(const ProxyState& state) {
  // Once the exit has begun nothing sets the system proxy: a start that ends
  // after it (the kernel answering its listener late) is overtaken.
  const bool taken = state.isStart && state.systemProxy && !exiting_
                         ? options_.startSystemProxy(state.port, toStringList(state.bassDomain))
                         : options_.stopSystemProxy();
  if (!taken) logLine(QStringLiteral("the system did not take the proxy setting"), LogLevel::warning);
}

QCoro::Task<bool> AppController::safeRun(std::function<QCoro::Task<>()> task, SafeRun options) {
  QPointer<AppController> self(this);
  const bool silence = options.needLoading || options.silence;
  if (options.needLoading) loadingProvider().start();
  std::exception_ptr failure;
  try {
    co_await task();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString text = errorText(failure);
    logLine(options.title.value_or(QStringLiteral("null")) + QStringLiteral("===> ") + text, LogLevel::warning);
    if (silence) {
      globalState().showNotifier(text);
    } else if (self) {
      // A plain error: nothing to cancel, only Confirm.
      auto message = options_.ports.dialogs->showMessage(AppLocalizations::current().tip(), text, false);
      co_await std::move(message);
    }
  }
  loadingProvider().stop();
  co_return !failure;
}

// ---- leaving ----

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

void AppController::exitNow() {
  if (exited_) return;
  exited_ = true;
  watchdog_.reset();
  options_.ports.window->exitProcess(0);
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
    logLine(QStringLiteral("exit"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) exitNow();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AppController::savePreferences() {
  logLine(QStringLiteral("save preferences"));
  if (store().saveConfig(globalState().config)) {
    saveFailureTold_ = false;
    co_return;
  }
  const QString reason = store().isInit() ? store().lastWriteError() : QStringLiteral("the settings store did not open");
  logLine(QStringLiteral("the settings could not be saved: ") + reason, LogLevel::warning);
  // A store that did not open is the damaged-store question's matter.
  if (saveFailureTold_ || !store().isInit()) co_return;
  saveFailureTold_ = true;
  globalState().showNotifier(AppLocalizations::current().settingsNotSaved(reason));
}

void AppController::savePreferencesDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(
      FunctionTag::savePreferences,
      [self] {
        if (self) runDetached(self->savePreferences(), QStringLiteral("Saving the settings"));
      },
      kSaveDebounce);
}

QCoro::Task<> AppController::handleClear() {
  store().clearPreferences();
  logLine(QStringLiteral("clear preferences"));
  // Through the cells, so that no screen or computed cell keeps the old settings.
  resetAppSettings();
  co_return;
}

// ---- window, tray, back block ----

QCoro::Task<> AppController::updateTray() {
  if (!options_.ports.tray->available()) co_return;
  auto update = options_.ports.tray->update(cells::read(trayStateProvider()));
  co_await std::move(update);
}

QCoro::Task<> AppController::updateVisible() {
  QPointer<AppController> self(this);
  const auto visible = co_await options_.ports.window->isVisible();
  if (!self) co_return;
  if (visible.value_or(true)) {
    co_await options_.ports.window->hide();
  } else {
    co_await options_.ports.window->show();
  }
}

void AppController::backBlock() { backBlockProvider().block(); }

void AppController::unBackBlock() { backBlockProvider().unblock(); }

void AppController::toPage(PageLabel label) { currentPageLabelProvider().set(label); }
