#include "app/client_entry.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <exception>
#include <memory>
#include <string_view>
#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <qcoro/qcorotask.h>

#include "app/application.h"
#include "app/error_hook.h"
#include "common/app_path.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/print.h"
#include "common/single_instance.h"
#include "common/utils.h"
#include "common/window.h"
#include "controller/app_controller.h"
#include "controller/controller_listeners.h"
#include "controller/operation_hooks.h"
#include "controller/detection_state.h"
#include "controller/service_entry.h"
#include "controller/startup.h"
#include "core/controller.h"
#include "core/event_manager.h"
#include "core/helper_service_bridge.h"
#include "l10n/app_localization_delegate.h"
#include "manager/shell_dialogs.h"
#include "l10n/app_localizations.h"
#include "platform/os_version.h"
#include "proxy/proxy.h"
#include "state/global_state.h"
#include "state/message_queue.h"
#include "views/tools/loopback_tool.h"
#include "views/tools/tool_pages.h"
#include "widgets/icons/image_cache.h"
#include "widgets/theme/font_stages.h"
#include "widgets/theme/theme.h"
#include "window_ext/window_ext_manager.h"

namespace {

// Set as soon as SIGINT or SIGTERM arrives, before the event loop hears of it:
// a kernel lost to the same signal (a stop of the whole process group) is no
// loss then, whichever of the two the loop sees first.
volatile std::sig_atomic_t stopSignalled = 0;

#ifndef _WIN32
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  stopSignalled = 1;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
#endif

// The ordinary end is code 0; a failed headless start ends with 1.
int exitCode = 0;
void loadLocale() {
  const auto stored = Utils::getLocaleForString(globalState().config.appSetting.locale);
  AppLocalizations::load(AppLocalizationDelegate::resolve(stored.value_or(AppLocale::fromQLocale(QLocale::system()))));
}

void reportSettingsLoad(const Preferences::ConfigLoad& load) {
  using Source = Preferences::ConfigLoad::Source;
  if (load.source == Source::recovered) {
    for (const auto& path : load.backupPaths)
      commonPrint().log(QStringLiteral("The stored settings could not be read; they were kept in ") + path +
                            QStringLiteral(" and the defaults are used"),
                        LogLevel::warning);
  }
  if (load.source == Source::unavailable)
    commonPrint().log(QStringLiteral("The settings store could not be opened"), LogLevel::warning);
}

// Whether the headless entry can run on the settings it loaded; if not, says
// why, naming the settings file and the backups its text was kept in.
bool headlessSettingsUsable(const Preferences::ConfigLoad& load) {
  using Source = Preferences::ConfigLoad::Source;
  const QString file = appPath().sharedPreferencesPath();
  if (load.source == Source::unavailable) {
    commonPrint().log(QStringLiteral("the settings file ") + file +
                          QStringLiteral(" cannot be opened; the headless client does not start"),
                      LogLevel::error);
    return false;
  }
  if (load.source != Source::recovered && load.backupPaths.empty()) return true;
  const QStringList backups(load.backupPaths.begin(), load.backupPaths.end());
  commonPrint().log(QStringLiteral("the settings file ") + file + QStringLiteral(" could not be read") +
                        (load.error.isEmpty() ? QString() : QStringLiteral(" (") + load.error + QStringLiteral(")")) +
                        (backups.isEmpty() ? QStringLiteral("; no backup of its text could be made")
                                           : QStringLiteral("; its text was kept in ") + backups.join(QStringLiteral(", "))) +
                        QStringLiteral("; the headless client does not start on default settings"),
                    LogLevel::error);
  return false;
}

QCoro::Task<> runService(AppController& controller) {
  QPointer<AppController> self(&controller);
  // A supervisor must not see a healthy service that runs no proxy.
  auto lostForGood = [self](const QString& why) {
    commonPrint().log(why + QStringLiteral("; the headless client ends"), LogLevel::error);
    exitCode = 1;
    if (self) runDetached(self->handleExit(), QStringLiteral("Exiting"));
  };
  const bool started =
      co_await runServiceEntry(controller, std::move(lostForGood), [] { return stopSignalled != 0; });
  if (!self || started || controller.exiting()) co_return;
  exitCode = 1;
  co_await controller.handleExit();
}

// The single-instance lock, the window's geometry and the URL schemes. A second
// instance ends in the call, before anything watches the state.
QCoro::Task<> initWindow() {
  try {
    auto setUp = window().init(globalState().config.windowProps);
    co_await std::move(setUp);
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("window set-up: ") + QString::fromUtf8(e.what()), LogLevel::warning);
  }
}

// Without a window, the headless entry answers "shouldTerminate" itself.
class HeadlessTermination final : public WindowExtListener {
 public:
  explicit HeadlessTermination(AppController& controller) : controller_(&controller) {
    windowExtManager().addListener(this);
  }
  ~HeadlessTermination() override { windowExtManager().removeListener(this); }
  HeadlessTermination(const HeadlessTermination&) = delete;
  HeadlessTermination& operator=(const HeadlessTermination&) = delete;

  void onShouldTerminate() override {
    if (controller_) runDetached(controller_->handleExit(), QStringLiteral("Exiting"));
  }

 private:
  QPointer<AppController> controller_;
};

QCoro::Task<> runApp(AppController& controller, bool cleanUpStore) {
  QPointer<AppController> self(&controller);
  if (cleanUpStore) {
    std::vector<QString> profileIds;
    for (const auto& profile : globalState().config.profiles) profileIds.push_back(profile.id);
    runDetached(shakingStore(controller.core(), std::move(profileIds)), QStringLiteral("Store clean-up"));
  } else {
    commonPrint().log(QStringLiteral("the clean-up of profile files is skipped: the settings were not read as stored, "
                                     "or a settings backup lies beside them"));
  }
  co_await controller.init();
  if (self && !controller.exiting()) controller.initLink();
}

}  // namespace

int runEventLoop(const AppController& controller) {
  int code = QApplication::exec();
  while (controller.exiting() && !controller.exited()) code = QApplication::exec();
  return code;
}

int runClient(int argc, char** argv, const ClientBuild& build) {
  const bool serviceMode = std::find(argv, argv + argc, std::string_view("--service")) != argv + argc;
  if (!serviceMode) Theme::prepareFonts();
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Exceptions that escape an event's receiver are logged and shown; the client goes on.
  GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("norvale"));
  QApplication::setApplicationVersion(build.version);
  // The headless entry shares the window's single-instance lock: two clients
  // would drive two kernels and save over each other's settings.
  if (serviceMode) {
    if (const auto lock = singleInstanceLock().acquire(SingleInstanceLock::Holder::headless); !lock) {
      commonPrint().log(lock.kind == SingleInstanceLock::Acquisition::Kind::heldElsewhere
                            ? QStringLiteral("another Norvale client is already running for this user (") +
                                  appPath().lockFilePath() + QStringLiteral(" is held); the headless client does not start")
                            : QStringLiteral("the single-instance lock cannot be taken: ") + lock.error +
                                  QStringLiteral("; the headless client does not start"),
                        LogLevel::error);
      return 1;
    }
  }

  AppStateStart start;
  start.windowsMajorVersion = platform::os_version::windowsMajorVersion();
  start.coreSha256 = build.coreSha256;
  loopback_tool::setExpectedDigest(build.loopbackSha256);
  tool_pages::registerPages();
  start.version = build.version;
  const auto load = initAppState(start);
  // Without a window nobody can be asked about settings that cannot be read:
  // the headless entry never runs on defaults in their place.
  if (serviceMode && !headlessSettingsUsable(load)) return 1;
  loadLocale();
  if (!serviceMode) {
    // The window's lock, before anything else starts: a start that cannot go
    // on says why in a message box and ends (a start that hands its links to
    // the running window ends quietly with 0).
    ShellDialogs startDialogs(nullptr);
    if (const auto refused = QCoro::waitFor(claimWindowInstance(startDialogs))) return *refused;
  }
  // This client holds the lock: what a killed one left half-written goes.
  cleanUpInterruptedWrites({iconCache().directory()});
  // The window's set-up is done on return; the rest follows.
  if (!serviceMode) runDetached(initWindow(), QStringLiteral("Window set-up"));
  installHelperServiceBridge();
  // The controller sets and clears the system proxy through the "proxy" channel.
  proxy_plugin::registerAsSystemProxySink();

  OperationHooks operations;
  AppControllerOptions options;
  options.serviceMode = serviceMode;
  if (load.source == Preferences::ConfigLoad::Source::recovered) options.settingsBackups = load.backupPaths;
  operations.install(options);
  options.ports.window = std::make_shared<HeadlessWindow>([](int code) { QCoreApplication::exit(std::max(code, exitCode)); });
  AppController controller(std::move(options));
  operations.bind(controller);
  globalState().setAppController(&controller);
  MessageQueue messages(eventLoopTimers());
  std::unique_ptr<Application> shell;
  if (!serviceMode) {
    font_stages::registerFirstFrameFonts();
    globalState().setMessageQueue(&messages);
    shell = std::make_unique<Application>(controller, messages, platform::hotKeys(), nullptr,
                                          SplashGateSteps::defaults(), Application::GateStart::afterFirstFrame);
    window().attach(shell->window());
    // Later exits of the window layer end the event loop, so main unwinds in order.
    window().setExitHandler([](int code) { QCoreApplication::exit(code); });
  }
  std::unique_ptr<HeadlessTermination> headlessTermination;
  if (serviceMode) headlessTermination = std::make_unique<HeadlessTermination>(controller);
  windowExtManager().sendShouldTerminateOnSessionEnd();
  // With a window, clearing the system proxy waits for its first frame.
  ControllerListeners listeners(controller, coreEventManager(), serviceMode ? nullptr : &detectionState(), !serviceMode);
  reportSettingsLoad(load);

#ifndef _WIN32
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &controller] {
      notifier->setEnabled(false);
      commonPrint().log(QStringLiteral("stop requested"));
      runDetached(controller.handleExit(), QStringLiteral("Stopping"));
    });
  }
#endif

  const bool cleanUpStore = storeCleanUpAllowed(load, preferences().backupFiles());
  QTimer::singleShot(0, &app, [&controller, &listeners, shell = shell.get(), cleanUpStore] {
    if (!shell) {
      runDetached(runService(controller), QStringLiteral("The headless session"));
      return;
    }
    // The window's first frame comes first; the rest of the start-up follows it.
    shell->startAfterFirstFrame([&controller, &listeners, cleanUpStore] {
      font_stages::registerRemainingFonts();
      // An exit asked for before the frame (a signal, the tray) has cleared the proxy already.
      if (controller.exiting()) return;
      listeners.runDeferredStart();
      runDetached(runApp(controller, cleanUpStore), QStringLiteral("Start-up"));
    });
  });
  const int code = runEventLoop(controller);
  if (controller.settingsWriteAbandoned()) {
    // The store's writer hangs on the disk, and the store waits for its
    // writes when it goes: the process ends without them (the system proxy
    // is cleared and the kernel gone already).
    std::fflush(nullptr);
    std::_Exit(code);
  }
  globalState().setMessageQueue(nullptr);
  shell.reset();
  globalState().setAppController(nullptr);
  return code;
}
