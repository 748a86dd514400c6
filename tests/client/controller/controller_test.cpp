#include "controller/scripted_kernel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "base/outside_text.h"
#include "common/app_links.h"
#include "common/app_path.h"
#include "common/detached.h"
#include "common/print.h"
#include "common/link_manager.h"
#include "common/one_shot_timers.h"
#include "controller/core_event_handler.h"
#include "controller/profile_operations.h"
#include "controller/proxy_run.h"
#include "controller/service_entry.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "models/log.h"

#include <tuple>

namespace {

// A file in the home directory's place: no geo data file can be copied there.
bool takeTheHomesPlace(const QString& home) {
  QFile blocker(home);
  return QDir().mkpath(QFileInfo(home).absolutePath()) && blocker.open(QIODevice::WriteOnly);
}

using namespace std::chrono_literals;

// ---- the kernel going away ----

struct CrashCase {
  const char* name;
  bool ownRestart;  // the client itself restarted the kernel
  bool resumed;     // the window is in the foreground
  CoreStatus status;
  bool noticeShown;
  CoreStatus statusAfter;
  int shutdowns;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class KernelCrash : public ControllerTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(KernelCrash, ShowsTheMessageOnlyWhenUnexpectedAndShutsAConnectedKernelDown) {
  const auto& c = GetParam();
  auto& ctl = controller();
  globalState().coreRestartPending = c.ownRestart;
  coreStatusProvider().set(c.status);
  resumed = c.resumed;
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  ASSERT_EQ(!notices().empty(), c.noticeShown);
  if (c.noticeShown) {
    // In the user's language, with what to do: not the connection's own words.
    EXPECT_EQ(notices().front(), AppLocalizations::current().proxyStateKernelStopped());
    EXPECT_EQ(queue_.shownMessages().value().front().actionState->label, AppLocalizations::current().start());
  }
  EXPECT_FALSE(globalState().coreRestartPending) << "the flag is lowered in every case";
  EXPECT_EQ(globalState().appState.coreStatus, c.statusAfter);
  EXPECT_EQ(kernel_.shutdowns, c.shutdowns);
  EXPECT_EQ(kernel_.preloads, 0) << "a stopped proxy is not restarted; the next start reconnects";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KernelCrash,
    ::testing::Values(CrashCase{"Unexpected", false, true, CoreStatus::connected, true, CoreStatus::disconnected, 1},
                      CrashCase{"OwnRestart", true, true, CoreStatus::connected, false, CoreStatus::disconnected, 1},
                      // Told too: the window's queue holds it until the user can see it.
                      CrashCase{"Minimised", false, false, CoreStatus::connected, true, CoreStatus::disconnected, 1},
                      // No kernel was connected: nothing was lost (a start under way says why it failed).
                      CrashCase{"WhileConnecting", false, true, CoreStatus::connecting, false, CoreStatus::connecting, 0},
                      CrashCase{"AlreadyDisconnected", false, true, CoreStatus::disconnected, false,
                                CoreStatus::disconnected, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the kernel's presence ----

// Needs that come together while no kernel runs (the account's configuration
// check, a set-up for a changed setting, a start) bring one kernel up, once:
// none of them starts a second kernel in place of the first, and each goes on
// with it.
TEST_F(ControllerTest, NeedsThatComeTogetherBringOneKernelUp) {
  auto& ctl = controller();
  kernel_.silentWhileDown = true;
  kernel_.answers[ActionMethod::validateConfig] = Json("");
  Completer<bool> gate;
  kernel_.preloadGate = gate;
  ControllerAccelHost host(ctl);
  std::optional<QString> checked;
  bool setUp = false;
  runDetached(
      [](ControllerAccelHost& h, std::optional<QString>& result) -> QCoro::Task<> {
        result = co_await h.validateConfigFormBytes(QByteArray("mixed-port: 7890\n"));
      }(host, checked),
      QStringLiteral("test check"));
  runDetached(
      [](AppController& c, bool& done) -> QCoro::Task<> {
        co_await c.setupKarvoConfig();
        done = true;
      }(ctl, setUp),
      QStringLiteral("test set-up"));
  ctl.updateStart();
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernel_.preloads > 0; }, 5000)) << "no need brought the kernel up";
  gate.complete(true);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return checked.has_value() && setUp && ctl.runState() != ProxyRunState::starting; }, 5000));
  EXPECT_EQ(kernel_.preloads, 1) << "a second kernel was started in place of the first";
  EXPECT_EQ(*checked, QString()) << "the check did not reach the kernel";
  EXPECT_EQ(kernel_.count(ActionMethod::validateConfig), 1);
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), 1) << "the start and the set-up carried the same inputs";
  EXPECT_EQ(ctl.runState(), ProxyRunState::running);
}

// A set-up asked for while no kernel runs and none can be brought up: the
// change stays as the user made it, and the notice says why there is no
// kernel, never that one keeps a configuration or that the change was put back.
TEST_F(ControllerTest, ASetUpWithNoKernelToBringUpKeepsTheChangeAndSaysWhy) {
  auto& ctl = controller();
  lostWhileOff();
  if (HasFatalFailure()) return;
  const QString why = QStringLiteral("The kernel exited before connecting (exit code 1)");
  kernel_.startError = why;
  patchKarvoConfigProvider().update([](KarvoConfig patch) {
    patch.ipv6 = true;
    patch.hosts.set(QStringLiteral("kept.test"), QStringLiteral("10.0.0.7"));
    return patch;
  });
  awaitTask(ctl.setupKarvoConfig());
  EXPECT_TRUE(patchKarvoConfigProvider().value().ipv6) << "put back";
  EXPECT_TRUE(patchKarvoConfigProvider().value().hosts.contains(QStringLiteral("kept.test"))) << "dropped";
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), 0) << "a set-up went to no kernel";
  const auto l10n = AppLocalizations::current();
  const QString told = l10n.setupNotAppliedYet(l10n.proxyStartNoKernel(why));
  const auto shown = notices();
  EXPECT_NE(std::find(shown.begin(), shown.end(), told), shown.end())
      << (shown.empty() ? std::string("nothing told") : shown.front().toStdString());

  // A profile applied again meanwhile: the groups shown stay (no kernel to
  // read them from), and the kernel is tried once more.
  Group group;
  group.name = QStringLiteral("Proxy");
  groupsProvider().set({group});
  const int preloads = kernel_.preloads;
  awaitTask(ctl.applyProfile(false));
  EXPECT_EQ(kernel_.preloads, preloads + 1);
  ASSERT_EQ(groupsProvider().value().size(), 1U) << "the groups went with the kernel that did not come up";
  EXPECT_EQ(groupsProvider().value().front().name, QStringLiteral("Proxy"));
}

// A kernel brought up that refused to initialise is not ready for the next
// need either: each set-up asks for the initialisation again, sends nothing
// to a kernel that has none, and says why; once the kernel takes it, the
// change kept meanwhile is set up.
TEST_F(ControllerTest, AKernelThatRefusedToInitialiseIsAskedAgainByTheNextNeed) {
  auto& ctl = controller();
  lostWhileOff();
  if (HasFatalFailure()) return;
  kernel_.answers[ActionMethod::getIsInit] = Json(false);
  kernel_.answers[ActionMethod::initKarvo] = Json(false);
  const int setups = kernel_.count(ActionMethod::setupConfig);
  const auto l10n = AppLocalizations::current();
  const QString told = l10n.setupNotAppliedYet(l10n.proxyStartNotInitialised(l10n.proxyStartRefused()));
  for (const bool ipv6 : {true, false}) {
    patchKarvoConfigProvider().update([ipv6](KarvoConfig patch) {
      patch.ipv6 = ipv6;
      return patch;
    });
    const int inits = kernel_.count(ActionMethod::initKarvo);
    awaitTask(ctl.setupKarvoConfig());
    EXPECT_EQ(kernel_.count(ActionMethod::initKarvo), inits + 1) << "the initialisation was not asked for again";
    EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), setups) << "a set-up went to an uninitialised kernel";
    const auto shown = notices();
    EXPECT_NE(std::find(shown.begin(), shown.end(), told), shown.end())
        << (shown.empty() ? std::string("nothing told") : shown.back().toStdString());
  }
  EXPECT_FALSE(patchKarvoConfigProvider().value().ipv6) << "the change was put back";
  kernel_.answers[ActionMethod::initKarvo] = Json(true);
  awaitTask(ctl.setupKarvoConfig());
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), setups + 1);
  // Initialised now: the next need asks nothing more.
  const int inits = kernel_.count(ActionMethod::initKarvo);
  const int asked = kernel_.count(ActionMethod::getIsInit);
  awaitTask(ctl.setupKarvoConfig());
  EXPECT_EQ(kernel_.count(ActionMethod::initKarvo), inits);
  EXPECT_EQ(kernel_.count(ActionMethod::getIsInit), asked);
}

TEST_F(ControllerTest, AKernelLostWhileRunningIsRestartedOnceAndASecondLossStopsTheProxy) {
  auto& ctl = controller();
  running();
  kernel_.preloads = 0;

  // First loss: restarted, initialised, set up, the listener started again.
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_EQ(kernel_.preloads, 1);
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), 1);
  EXPECT_EQ(kernel_.count(ActionMethod::startListener), 1);
  EXPECT_TRUE(globalState().isStart());
  EXPECT_FALSE(globalState().coreRestartPending) << "a later loss must not pass for the client's own restart";

  // Second loss: no restart; stopped, system proxy cleared, figures reset.
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_EQ(kernel_.preloads, 1);
  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().appState.runTime.has_value());
  EXPECT_FALSE(globalState().updateLoopArmed());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), QStringLiteral("proxy off"));

  // A new start of the proxy earns a new restart.
  awaitTask(ctl.updateStatus(true));
  EXPECT_EQ(kernel_.preloads, 2);
  coreStatusProvider().set(CoreStatus::connected);
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_EQ(kernel_.preloads, 3);
  EXPECT_TRUE(globalState().isStart());
}

TEST_F(ControllerTest, ARestartThatFailsStopsTheProxyAndClearsTheSystemProxy) {
  auto& ctl = controller();
  running();
  kernel_.preloads = 0;
  kernel_.startError = QStringLiteral("The kernel exited before connecting (exit code 1)");
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_EQ(kernel_.preloads, 1);
  EXPECT_FALSE(globalState().isStart());
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::disconnected);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), QStringLiteral("proxy off"));
}

TEST_F(ControllerTest, KernelEventsReachTheirCellsAndErrorLogsBecomeNotices) {
  auto& ctl = controller();
  CoreEventManager events;
  CoreEventHandler handler(ctl, events);
  const auto log = [](LogLevel level, const char* text) {
    Log entry;
    entry.logLevel = level;
    entry.payload = QString::fromUtf8(text);
    return entry;
  };
  handler.onLog(log(LogLevel::warning, "slow dns"));
  EXPECT_TRUE(notices().empty()) << "a warning is only recorded";
  handler.onLog(log(LogLevel::error, "dial failed"));
  handler.onLog(log(LogLevel::error, ""));
  ASSERT_EQ(notices().size(), 1U);
  EXPECT_EQ(notices().front(), QStringLiteral("dial failed"));
  EXPECT_EQ(queue_.queuedCount(), 0U) << "an empty error line shows nothing";
  EXPECT_EQ(globalState().appState.logs.size(), 3U);
  // A line of any length: the notice quotes its opening, the log keeps it whole.
  for (const qsizetype length : {qsizetype{1000}, qsizetype{100000}, qsizetype{10000000}}) {
    const std::vector<CommonMessage> before = queue_.shownMessages().value();
    for (const auto& shown : before) queue_.cancelMessage(shown.id);
    const QString whole(length, QLatin1Char('x'));
    Log line;
    line.logLevel = LogLevel::error;
    line.payload = whole;
    handler.onLog(line);
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices().back(), QString(outside_text::kReadableLength, QLatin1Char('x')) + QChar(0x2026)) << length;
    const auto& logs = globalState().appState.logs;
    EXPECT_EQ(logs[logs.size() - 1].payload, whole);
  }

  handler.onDelay(Delay{QStringLiteral("a"), QStringLiteral("http://t"), 42});
  EXPECT_EQ(globalState().appState.delayMap.at(QStringLiteral("http://t")).at(QStringLiteral("a")), 42);
  EXPECT_TRUE(debouncer().isPending(FunctionTag::updateDelay));
}

// ---- rights for TUN ----

struct AdminCase {
  const char* name;
  bool wanted;
  bool inForce;
  AuthorizeCode answer;
  int authorizations;
  // Absent: the call throws the localised "only in administrator mode" text.
  std::optional<bool> success;
  bool inForceAfter;
  bool patchTunAfter;
  int restarts;
};

void PrintTo(const AdminCase& c, std::ostream* os) { *os << c.name; }

class RequestAdmin : public ControllerTest, public ::testing::WithParamInterface<AdminCase> {};

TEST_P(RequestAdmin, AsksForRightsOnlyWhenTunIsWantedAndNotInForce) {
  const auto& c = GetParam();
  auto& ctl = controller();
  kernel_.connected = true;
  realTunEnableProvider().set(c.inForce);
  patchKarvoConfigProvider().update([&](KarvoConfig patch) {
    patch.tun.enable = c.wanted;
    return patch;
  });
  authorizeAnswer = c.answer;
  std::optional<Result<bool>> result;
  QString error;
  try {
    result = awaitTask(ctl.requestAdmin(c.wanted));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  EXPECT_EQ(authorizations, c.authorizations);
  if (c.success) {
    ASSERT_TRUE(result.has_value()) << error.toStdString();
    EXPECT_EQ(result->isSuccess(), *c.success);
    if (!*c.success) {
      EXPECT_TRUE(result->message.isEmpty());
    }
  } else {
    EXPECT_EQ(error, AppLocalizations::current().tunDesc());
  }
  EXPECT_EQ(realTunEnableProvider().value(), c.inForceAfter);
  EXPECT_EQ(patchKarvoConfigProvider().value().tun.enable, c.patchTunAfter);
  EXPECT_EQ(kernel_.shutdowns, c.restarts);
  EXPECT_EQ(kernel_.preloads, c.restarts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestAdmin,
    ::testing::Values(AdminCase{"OffLeavesForceAtOnce", false, true, AuthorizeCode::error, 0, true, false, false, 0},
                      AdminCase{"OnAlreadyInForce", true, true, AuthorizeCode::error, 0, true, true, true, 0},
                      AdminCase{"OnWithRights", true, false, AuthorizeCode::none, 1, true, true, true, 0},
                      AdminCase{"OnRefused", true, false, AuthorizeCode::error, 1, std::nullopt, false, false, 0},
                      // The restart applies the profile again and finds the rights there.
                      AdminCase{"OnHelperJustInstalled", true, false, AuthorizeCode::success, 2, false, true, true,
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, AHelperThatIsInstalledButDoesNotRunAsksOnceAndTurnsTunOff) {
  auto& ctl = controller();
  kernel_.connected = true;
  patchKarvoConfigProvider().update([](KarvoConfig patch) {
    patch.tun.enable = true;
    return patch;
  });
  bool prompted = false;
  std::vector<AuthorizeCode> answers;
  // Every check installs the helper again: it never comes up.
  controller_.reset();
  CoreController::Options coreOptions;
  core_ = std::make_unique<CoreController>(kernel_, coreOptions);
  AppControllerOptions options;
  options.core = core_.get();
  options.preferences = store_.get();
  options.minimumConnectWait = std::chrono::milliseconds(0);
  options.ports.window = std::make_shared<RecordingWindow>(*this);
  options.stopSystemProxy = [] { return true; };
  options.authorizeCore = [&]() -> QCoro::Task<AuthorizeCode> {
    prompted = true;
    answers.push_back(AuthorizeCode::success);
    co_return AuthorizeCode::success;
  };
  AppController again(std::move(options));
  const auto result = awaitTask(again.requestAdmin(true));
  EXPECT_TRUE(prompted);
  EXPECT_EQ(answers.size(), 2U) << "one install, one check by the restart, no loop";
  EXPECT_TRUE(result.isError());
  EXPECT_FALSE(patchKarvoConfigProvider().value().tun.enable);
  EXPECT_FALSE(realTunEnableProvider().value());
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices().front(), AppLocalizations::current().tunDesc());
  static_cast<void>(ctl);
}

// ---- the set-up ----

struct SetupCase {
  const char* name;
  std::optional<Json> reply;  // absent: the kernel does not answer
  bool applied;
  bool notice;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class SetupOutcome : public ControllerTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupOutcome, OnlyASetUpTheKernelTookCountsAsApplied) {
  const auto& c = GetParam();
  auto& ctl = controller();
  kernel_.connected = true;
  if (c.reply) {
    kernel_.answers[ActionMethod::setupConfig] = *c.reply;
  } else {
    kernel_.answers.erase(ActionMethod::setupConfig);
  }
  awaitTask(ctl.setupKarvoConfig());
  EXPECT_EQ(globalState().appliedSetupState.has_value(), c.applied);
  EXPECT_EQ(!notices().empty(), c.notice);
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupOutcome,
                         ::testing::Values(SetupCase{"Accepted", Json(""), true, false},
                                           SetupCase{"Refused", Json("proxy group Proxy: unknown proxy"), false, true},
                                           SetupCase{"NoAnswer", std::nullopt, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- starting and stopping ----

TEST_F(ControllerTest, StartingTurnsTheSystemProxySettingOnAndStoppingResetsTheFigures) {
  auto& ctl = controller();
  networkSettingProvider().update([](NetworkProps props) {
    props.systemProxy = false;
    return props;
  });
  awaitTask(ctl.updateStatus(true));
  EXPECT_TRUE(networkSettingProvider().value().systemProxy);
  EXPECT_EQ(kernel_.preloads, 1) << "a disconnected kernel is brought up first";
  EXPECT_TRUE(globalState().isStart());
  EXPECT_TRUE(globalState().appState.runTime.has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return globalState().appState.totalTraffic.up == 10; }, 2000));

  // Settings unchanged since the set-up of the restart: nothing more is applied.
  EXPECT_FALSE(debouncer().isPending(FunctionTag::applyProfile));
  awaitTask(ctl.updateStatus(false));
  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().appState.runTime.has_value());
  EXPECT_EQ(globalState().appState.totalTraffic, Traffic{});
  EXPECT_EQ(globalState().appState.traffics.size(), 0U);
  EXPECT_EQ(kernel_.count(ActionMethod::stopListener), 1);
  EXPECT_TRUE(debouncer().isPending(FunctionTag::addCheckIpNum));
}

TEST_F(ControllerTest, AKernelThatCannotStartLeavesTheProxyStoppedWithTheReasonShown) {
  auto& ctl = controller();
  kernel_.startError = QStringLiteral("Cannot start the kernel program");
  awaitTask(ctl.updateStatus(true));
  EXPECT_FALSE(globalState().isStart());
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::disconnected);
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices().front(),
            QStringLiteral("The proxy was not started: the kernel could not be started (Cannot start the kernel program)."));
}

// ---- leaving ----

TEST_F(ControllerTest, ExitClearsTheSystemProxyShutsTheKernelDownSavesAndEndsOnce) {
  auto& ctl = controller();
  kernel_.connected = true;
  awaitTask(ctl.handleExit());
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(kernel_.destroys, 1);
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("proxy off")});
  EXPECT_TRUE(QFile::exists(home_.filePath(QStringLiteral("shared_preferences.json")))) << "settings saved";
  awaitTask(ctl.handleExit());
  EXPECT_EQ(exits.size(), 1U);
}

// The watchdog ends the wait for a kernel that does not shut down: it is
// killed, and the exit goes on to the settings and ends.
TEST_F(ControllerTest, ExitWithAKernelThatHangsKillsItByTheWatchdogAndGoesOn) {
  ManualTimers clock;
  globalState().useClock(clock, [] { return DateTime::now(); });
  auto& ctl = controller();
  Config config = globalState().config;
  config.patchKarvoConfig.mixedPort = 7601;
  replaceSettings(config);
  kernel_.destroyGate = Completer<bool>();
  auto exit = ctl.handleExit();
  EXPECT_TRUE(exits.empty());
  clock.advance(2999ms);
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(kernel_.kills, 0);
  clock.advance(1ms);
  EXPECT_EQ(kernel_.kills, 1) << "the kernel that did not shut down was left running";
  ASSERT_TRUE(QTest::qWaitFor([this] { return !exits.empty(); }, 30000));
  EXPECT_EQ(exits, std::vector<int>{0});
  const auto stored = Preferences(home_.filePath(QStringLiteral("shared_preferences.json"))).getConfig();
  ASSERT_TRUE(stored.has_value()) << "the settings were not saved";
  EXPECT_EQ(stored->patchKarvoConfig.mixedPort, 7601);
  // The hanging step finishing later ends nothing twice.
  kernel_.destroyGate->complete(true);
  awaitTask(exit);
  ASSERT_TRUE(QTest::qWaitFor([this] { return kernel_.destroysEnded == 1; }, 30000));
  EXPECT_EQ(exits.size(), 1U);
}

TEST_F(ControllerTest, AFailingExitStepEndsTheProcessAtOnceAndReportsTheError) {
  auto& ctl = controller();
  kernel_.destroyError = QStringLiteral("socket error");
  EXPECT_TRUE(failsWith<CoreStartError>(ctl.handleExit()));
  EXPECT_EQ(exits, std::vector<int>{0});
}

struct BackCase {
  const char* name;
  bool blocked;
  bool minimizeOnExit;
  std::vector<QString> events;
  std::size_t exits;
};

void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class BackOrExit : public ControllerTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackOrExit, BlockedDoesNothingMinimiseHidesOtherwiseExits) {
  const auto& c = GetParam();
  auto& ctl = controller();
  if (c.blocked) ctl.backBlock();
  appSettingProvider().update([&](AppSettingProps props) {
    props.minimizeOnExit = c.minimizeOnExit;
    return props;
  });
  awaitTask(ctl.handleBackOrExit());
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(exits.size(), c.exits);
  EXPECT_EQ(QFile::exists(home_.filePath(QStringLiteral("shared_preferences.json"))), !c.blocked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackOrExit,
    ::testing::Values(BackCase{"Blocked", true, true, {}, 0},
                      BackCase{"MinimiseOnExit", false, true, {QStringLiteral("hide")}, 0},
                      BackCase{"Exit", false, false, {QStringLiteral("proxy off")}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, AnUnreadableStoreAsksToDeleteItsFileAndQuitsWhateverTheAnswer) {
  for (const std::optional<bool> answer : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    SCOPED_TRACE(answer ? (*answer ? "confirm" : "cancel") : "dismissed");
    const QString path = home_.filePath(QStringLiteral(".local/share/norvale/shared_preferences.json"));
    controller_.reset();
    exits.clear();
    dialogs.clear();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[not an object");
    file.close();
    kernel_.connected = false;
    CoreController::Options coreOptions;
    core_ = std::make_unique<CoreController>(kernel_, coreOptions);
    Preferences broken(path);
    ASSERT_FALSE(broken.isInit());
    AppControllerOptions options;
    options.core = core_.get();
    options.preferences = &broken;
    options.ports.window = std::make_shared<RecordingWindow>(*this);
    options.ports.dialogs = std::make_shared<RecordingDialogs>(*this);
    options.stopSystemProxy = [] { return true; };
    AppController ctl(std::move(options));
    dialogAnswer = answer;
    EXPECT_FALSE(awaitTask(ctl.handlePreference()));
    ASSERT_EQ(dialogs.size(), 1U);
    // The question says what Confirm does: the file is kept aside, not cleared.
    EXPECT_TRUE(dialogs.front().contains(QStringLiteral("Confirm moves the damaged file aside, where it is kept")))
        << dialogs.front().toStdString();
    EXPECT_FALSE(dialogs.front().contains(QStringLiteral("clear"))) << dialogs.front().toStdString();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(QFile::exists(path), !answer.value_or(false));
  }
}

// A link that hands the client a subscription address asks first, in words:
// the English question reads as a sentence, not as joined catalogue words.
TEST_F(ControllerTest, ALinkedAddressIsAskedForInASentence) {
  auto& ctl = controller();
  dialogAnswer = false;
  ctl.initLink();
  appLinks().deliver(QStringLiteral("karvo://install-config?url=https%3A%2F%2Fsub.example%2Fs"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs.empty(); }, 5000));
  EXPECT_EQ(dialogs.front(), QStringLiteral("Add profile: Do you want to create a profile from https://sub.example/s?"));
  linkManager().destroy();
}

// ---- failures the client cannot run past ----

// Geo data that cannot be copied or a kernel socket that cannot be bound ends
// the client with code 1 and says why: in the dialogs' failure box (a message
// box) with a window, in the error log (standard error) without one. Never an
// end that reads as a success, and nothing of the start goes on.
struct FatalCase {
  const char* name;
  bool serviceMode;
  bool bindFails;  // else the geo data cannot be copied
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalFailure : public ControllerTest, public ::testing::WithParamInterface<FatalCase> {
 protected:
  void TearDown() override {
    commonPrint().setSink({});
    ControllerTest::TearDown();
  }
};

TEST_P(FatalFailure, IsToldAndEndsTheClientWithCodeOne) {
  const auto& c = GetParam();
  QString expectedCause;
  if (c.bindFails) {
    expectedCause = QStringLiteral("the kernel socket cannot be bound on 127.0.0.1 (refused here)");
    kernel_.fatalStart = expectedCause;
  } else {
    const QString home = appPath().homeDirPath();
    ASSERT_TRUE(takeTheHomesPlace(home));
    kernel_.answers[ActionMethod::getIsInit] = Json(false);
    expectedCause = home;
  }
  std::vector<QString> errors;
  commonPrint().setSink([&errors](const QString& line, LogLevel level) {
    if (level == LogLevel::error) errors.push_back(line);
  });
  configure = [&c](AppControllerOptions& options) { options.serviceMode = c.serviceMode; };
  auto& ctl = controller();
  if (c.serviceMode) {
    std::vector<QString> lost;
    EXPECT_FALSE(awaitTask(runServiceEntry(ctl, [&lost](const QString& why) { lost.push_back(why); })));
    EXPECT_TRUE(lost.empty());
  } else {
    awaitTask(ctl.init());
  }

  EXPECT_EQ(exits, std::vector<int>{1}) << "a failure ended the client as a success";
  // The reason, in the error log.
  QString why;
  const QString prefix = QStringLiteral("Norvale cannot go on: ");
  for (const auto& line : errors)
    if (const auto at = line.indexOf(prefix); at >= 0) why = line.mid(at + prefix.size()).section(QStringLiteral("; the client ends"), 0, 0);
  ASSERT_FALSE(why.isEmpty()) << "the reason was not logged as an error";
  EXPECT_TRUE(why.contains(expectedCause)) << why.toStdString();
  if (c.serviceMode) {
    EXPECT_TRUE(dialogs.empty()) << "no box without a window";
  } else {
    ASSERT_EQ(dialogs.size(), 1U) << "the window did not say why";
    EXPECT_EQ(dialogs.front(), QStringLiteral("Norvale: ") + AppLocalizations::current().cannotRun(why));
    EXPECT_NE(AppLocalizations::current().cannotRun(why), why) << "the box's text is missing from the messages";
  }
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), 0) << "the start went on";
  EXPECT_EQ(kernel_.count(ActionMethod::startListener), 0) << "the start went on";
}

INSTANTIATE_TEST_SUITE_P(Starts, FatalFailure,
                         ::testing::Values(FatalCase{"GeoDataWindow", false, false},
                                           FatalCase{"GeoDataHeadless", true, false},
                                           FatalCase{"SocketWindow", false, true},
                                           FatalCase{"SocketHeadless", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The box that ends the client speaks the window's language whole: a Russian
// window never reads "…закрыт: the geo data files cannot be copied into …".
TEST_F(ControllerTest, TheFatalBoxSpeaksTheWindowsLanguageWhole) {
  const QString home = appPath().homeDirPath();
  ASSERT_TRUE(takeTheHomesPlace(home));
  kernel_.answers[ActionMethod::getIsInit] = Json(false);
  AppLocalizations::load(AppLocale{.languageCode = QStringLiteral("ru")});
  auto& ctl = controller();
  awaitTask(ctl.init());
  EXPECT_EQ(exits, std::vector<int>{1});
  ASSERT_EQ(dialogs.size(), 1U) << "the window did not say why";
  const QString box = dialogs.front();
  EXPECT_TRUE(box.contains(home)) << box.toStdString();
  EXPECT_EQ(language_sight::englishWords(box, {home}), QStringList()) << box.toStdString();
}

// ---- a stop of the whole process group ----

// A service manager stops the headless client by signalling its process group:
// the client and its kernel get the same signal. After the kernel's one
// restart, the kernel's end and the client's stop reach the event loop in
// either order; a stop that was asked for is no loss, and the client ends in
// order with code 0. (`stopAsked` is what the signal handler sets the moment
// the signal arrives, before the loop hears of it.)
class GroupStop : public ControllerTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(GroupStop, AfterTheOneRestartEndsInOrderWithCodeZeroWhicheverArrivesFirst) {
  const bool stopFirst = std::get<1>(GetParam());
  proxyStoppedByItselfProvider().set(QString());
  configure = [](AppControllerOptions& options) { options.serviceMode = true; };
  auto& ctl = controller();
  std::vector<QString> lost;
  bool stopAsked = false;
  ASSERT_TRUE(awaitTask(runServiceEntry(ctl, [&lost](const QString& why) { lost.push_back(why); },
                                        [&stopAsked] { return stopAsked; })));
  ASSERT_TRUE(globalState().isStart());

  // The kernel's one restart.
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  ASSERT_EQ(kernel_.preloads, 2);
  ASSERT_TRUE(globalState().isStart());
  ASSERT_TRUE(lost.empty());

  // The group's signal: the client's handler has run.
  stopAsked = true;
  if (stopFirst) {
    auto exit = ctl.handleExit();
    awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
    awaitTask(exit);
  } else {
    awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
    awaitTask(ctl.handleExit());
  }
  EXPECT_TRUE(lost.empty()) << "the stop counted as a loss: " << (lost.empty() ? "" : lost.front().toStdString());
  EXPECT_EQ(exits, std::vector<int>{0});
  proxyStoppedByItselfProvider().set(QString());
}

INSTANTIATE_TEST_SUITE_P(Rounds, GroupStop, ::testing::Combine(::testing::Range(0, 3), ::testing::Bool()),
                         [](const auto& info) {
                           return "Round" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_StopFirst" : "_KernelEndFirst");
                         });

// Without a stop, the second loss after the one restart is for good, and it
// is told once the lost kernel is shut down.
TEST_F(ControllerTest, WithoutAStopASecondLossAfterTheRestartIsForGood) {
  proxyStoppedByItselfProvider().set(QString());
  configure = [](AppControllerOptions& options) { options.serviceMode = true; };
  auto& ctl = controller();
  std::vector<QString> lost;
  ASSERT_TRUE(awaitTask(runServiceEntry(ctl, [&lost](const QString& why) { lost.push_back(why); }, [] { return false; })));
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  ASSERT_TRUE(lost.empty());
  const int shutdowns = kernel_.shutdowns;
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_GT(kernel_.shutdowns, shutdowns);
  EXPECT_EQ(lost, std::vector<QString>{QStringLiteral("the kernel was lost again after its one restart")});
  proxyStoppedByItselfProvider().set(QString());
}

}  // namespace
