#include "controller/app_controller.h"

#include <QFile>
#include <exception>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

#include "common/auto_launch.h"
#include "common/debouncer.h"
#include "common/link_manager.h"
#include "common/preferences.h"
#include "common/print.h"
#include "common/profile_extension.h"
#include "common/retry.h"
#include "common/system.h"
#include "common/app_path.h"
#include "core/controller.h"
#include "core/errors.h"
#include "kernel_config/kernel_config.h"
#include "l10n/app_localizations.h"
#include "platform/system_proxy.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "state/startup.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kSaveDebounce{3000};

void logLine(const QString& text, LogLevel level = LogLevel::info) { commonPrint().log(text, level); }

QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QStringList toStringList(const std::vector<QString>& values) { return QStringList(values.begin(), values.end()); }

}  // namespace

AppController::AppController(AppControllerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), core_(options_.core ? options_.core : &coreController()) {
  if (!options_.ports.window) options_.ports.window = std::make_shared<HeadlessWindow>();
  if (!options_.ports.tray) options_.ports.tray = std::make_shared<HeadlessTray>();
  if (!options_.ports.dialogs) options_.ports.dialogs = std::make_shared<HeadlessDialogs>();
  if (!options_.authorizeCore) options_.authorizeCore = [] { return system().authorizeCore(); };
  if (!options_.startSystemProxy) options_.startSystemProxy = platform::system_proxy::start;
  if (!options_.stopSystemProxy) options_.stopSystemProxy = platform::system_proxy::stop;
  // The update loop's kernel listener goes to this controller's kernel.
  CoreController* core = core_;
  globalState().useListenerCalls([core] { return core->startListener(); }, [core] { return core->stopListener(); });
}

AppController::~AppController() {
  globalState().useListenerCalls([] { return coreController().startListener(); },
                                 [] { return coreController().stopListener(); });
}

Preferences& AppController::store() const {
  return options_.preferences ? *options_.preferences : preferences();
}

// ---- start-up ----

QCoro::Task<> AppController::init() {
  QPointer<AppController> self(this);
  updateTray();
  autoUpdateProfiles();
  if (options_.autoCheckUpdate) options_.autoCheckUpdate();
  static_cast<void>(autoLaunch().updateStatus(appSettingProvider().value().autoLaunch));
  if (appSettingProvider().value().silentLaunch) {
    options_.ports.window->hide();
  } else {
    options_.ports.window->show();
  }

  const bool storeOpen = co_await handlePreference();
  if (!self || !storeOpen) co_return;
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

QCoro::Task<bool> AppController::handlePreference() {
  if (store().isInit()) co_return true;
  const auto l10n = AppLocalizations::current();
  auto question = options_.ports.dialogs->showMessage(l10n.tip(), l10n.cacheCorrupt(), true);
  const auto answer = co_await std::move(question);
  if (answer.value_or(false)) {
    const QString path = store().filePath();
    if (QFile::exists(path) && !QFile::remove(path))
      logLine(QStringLiteral("could not delete ") + path, LogLevel::warning);
  }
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
  const bool initialised = co_await core_->isInit();
  if (!self) co_return;
  if (!initialised) {
    co_await core_->init(globalState().appState.version);
    if (!self) co_return;
  }
  co_await applyProfile(false);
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
    [](QPointer<AppController> controller, QString url) -> QCoro::Task<> {
      const auto l10n = AppLocalizations::current();
      const QString title = l10n.add() + l10n.profile();
      const QString message = l10n.doYouWantToPass() + QStringLiteral(" ") + url + QStringLiteral(" ") + l10n.create() +
                              l10n.profile();
      auto question = controller->ports().dialogs->showMessage(title, message, true);
      const auto answer = co_await std::move(question);
      if (!controller || !answer.value_or(false) || !controller->options_.addProfileFormURL) co_return;
      controller->options_.addProfileFormURL(url);
    }(self, url);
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

QCoro::Task<bool> AppController::restartCore() {
  QPointer<AppController> self(this);
  globalState().coreRestartPending = true;
  restarting_ = true;
  co_await core_->shutdown();
  if (!self) co_return false;
  const bool connected = co_await connectCore();
  if (!self) co_return false;
  restarting_ = false;
  if (!connected) co_return false;
  co_await initCore();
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

QCoro::Task<Result<bool>> AppController::requestAdmin(bool enable) {
  const bool inForce = realTunEnableProvider().value();
  if (enable && !inForce) {
    AuthorizeCode code = co_await options_.authorizeCore();
    // The restart through a helper installed just now asks again; a second
    // install means the helper does not run, so rights are not there.
    if (code == AuthorizeCode::success && adminRestarting_) code = AuthorizeCode::error;
    switch (code) {
      case AuthorizeCode::error:
        patchKarvoConfigProvider().updateState([](KarvoConfig patch) -> std::optional<KarvoConfig> {
          patch.tun.enable = false;
          return patch;
        });
        throw std::runtime_error(AppLocalizations::current().tunDesc().toStdString());
      case AuthorizeCode::success: {
        adminRestarting_ = true;
        std::exception_ptr failure;
        try {
          co_await restartCore();
        } catch (...) {
          failure = std::current_exception();
        }
        adminRestarting_ = false;
        if (failure) std::rethrow_exception(failure);
        co_return Result<bool>::error(QString());
      }
      case AuthorizeCode::none:
        break;
    }
  }
  realTunEnableProvider().set(enable);
  co_return Result<bool>::success(enable);
}

QCoro::Task<> AppController::updateStatus(bool isStart) {
  QPointer<AppController> self(this);
  if (isStart) {
    crashRestartUsed_ = false;
    if (!networkSettingProvider().value().systemProxy) {
      networkSettingProvider().update([](NetworkProps props) {
        props.systemProxy = true;
        return props;
      });
    }
    const bool connected = co_await tryStartCore();
    if (!self) co_return;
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
    if (!self) co_return;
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
  if (!self) co_return;
  core_->resetTraffic();
  trafficsProvider().clear();
  totalTrafficProvider().set(Traffic{});
  runTimeProvider().set(std::nullopt);
  logLine(QStringLiteral("proxy stopped"));
  addCheckIpNumDebounce();
}

void AppController::updateStart() { updateStatus(!cells::read(isStartProvider())); }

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
  const Traffic traffic = co_await core_->getTraffic(onlyProxy);
  if (!self) co_return;
  trafficsProvider().addTraffic(traffic);
  const Traffic total = co_await core_->getTotalTraffic(onlyProxy);
  if (!self) co_return;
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
  if (!state.coreRestartPending && options_.ports.window->isResumed()) state.showNotifier(message);
  state.coreRestartPending = false;
  // The exit shuts the kernel down itself.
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
  if (silence) {
    co_await applyProfileSteps();
  } else {
    std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
      if (self) co_await self->applyProfileSteps();
    };
    auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
    co_await std::move(run);
  }
  if (self) addCheckIpNumDebounce();
}

void AppController::applyProfileDebounce(bool silence) {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::applyProfile, [self, silence] {
    if (self) self->applyProfile(silence);
  });
}

QCoro::Task<> AppController::applyProfileSteps() {
  QPointer<AppController> self(this);
  co_await setupKarvoConfig();
  if (!self) co_return;
  co_await updateGroups();
  if (!self) co_return;
  co_await updateProviders();
}

QCoro::Task<> AppController::setupKarvoConfig() {
  QPointer<AppController> self(this);
  std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
    if (self) co_await self->setupKarvoConfigSteps();
  };
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
  co_await std::move(run);
}

QCoro::Task<> AppController::setupKarvoConfigSteps() {
  QPointer<AppController> self(this);
  if (const auto profile = cells::read(currentProfileProvider())) {
    auto restore = ProfileExtension::checkAndUpdate(*profile);
    co_await std::move(restore);
    if (!self) co_return;
  }
  KarvoConfig patch = patchKarvoConfigProvider().value();
  if (options_.serviceMode) {
    // Without a window nobody can grant rights: the headless kernel runs without TUN.
    patch.tun.enable = false;
  } else {
    const Result<bool> admin = co_await requestAdmin(patch.tun.enable);
    if (!self || admin.isError()) co_return;
    patch.tun.enable = realTunEnableProvider().value();
  }
  const SetupState setupState = globalState().getSetupState(currentProfileIdProvider().value());
  auto inputs = KernelConfigInputs::fromSettings(globalState().config, patch, setupState);
  auto setup = kernelconfig::setupConfig(*core_, std::move(inputs));
  const QString reply = co_await std::move(setup);
  if (!self) co_return;
  if (!reply.isEmpty()) throw std::runtime_error(reply.toStdString());
  // Only a set-up the kernel took counts as applied.
  globalState().appliedSetupState = setupState;
}

void AppController::setupKarvoConfigDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::setupKarvoConfig, [self] {
    if (self) self->setupKarvoConfig();
  });
}

void AppController::checkNeedSetup() {
  if (!globalState().isStart()) return;
  const auto state = globalState().getSetupState(currentProfileIdProvider().value());
  if (SetupStateExt::needSetup(state, globalState().appliedSetupState)) setupKarvoConfigDebounce();
}

QCoro::Task<> AppController::updateKarvoConfig() {
  QPointer<AppController> self(this);
  std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
    if (!self) co_return;
    UpdateParams params = cells::read(updateParamsProvider());
    const Result<bool> admin = co_await self->requestAdmin(params.tun.enable);
    if (!self || admin.isError()) co_return;
    params.tun.enable = realTunEnableProvider().value();
    auto update = self->core().updateConfig(std::move(params));
    const QString reply = co_await std::move(update);
    if (!reply.isEmpty()) throw std::runtime_error(reply.toStdString());
  };
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
  co_await std::move(run);
}

void AppController::updateKarvoConfigDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::updateKarvoConfig, [self] {
    if (self) self->updateKarvoConfig();
  });
}

void AppController::handleChangeProfile() {
  delayDataSourceProvider().set({});
  applyProfile(false);
  logsProvider().set(FixedList<Log>(500));
  requestsProvider().set(FixedList<TrackerInfo>(500));
}

QCoro::Task<Json> AppController::getConfigMap(QString profileId) {
  QString failure;
  try {
    const SetupState setupState = globalState().getSetupState(profileId);
    auto inputs = KernelConfigInputs::fromSettings(globalState().config, patchKarvoConfigProvider().value(), setupState);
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
    auto fetch = [core, testUrl, delayMap, selectedMap, sortType] {
      return core->getProxiesGroups(testUrl, delayMap, selectedMap, sortType);
    };
    auto attempts = retry([](const std::vector<Group>& groups) { return groups.empty(); }, fetch);
    auto groups = co_await std::move(attempts);
    if (!self) co_return;
    groupsProvider().set(std::move(groups));
  } catch (const std::exception& e) {
    logLine(QStringLiteral("updateGroups error: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    if (self) groupsProvider().set({});
  }
}

void AppController::updateGroupsDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(FunctionTag::updateGroups, [self] {
    if (self) self->updateGroups();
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
  if (state.isStart && state.systemProxy) {
    options_.startSystemProxy(state.port, toStringList(state.bassDomain));
  } else {
    options_.stopSystemProxy();
  }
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
      auto message = options_.ports.dialogs->showMessage(AppLocalizations::current().tip(), text, true);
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
  if (!store().saveConfig(globalState().config))
    logLine(QStringLiteral("the settings could not be saved"), LogLevel::warning);
  co_return;
}

void AppController::savePreferencesDebounce() {
  QPointer<AppController> self(this);
  debouncer().call(
      FunctionTag::savePreferences,
      [self] {
        if (self) self->savePreferences();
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
