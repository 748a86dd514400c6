/*
 * Drives an AppController over the in-memory kernel of ControllerTest and checks what must hold
 * when secrets, log lines, lost answers and lost connections pass through it. A case scripts the
 * kernel first, through its answer table, its held requests or its gates, then runs the operation
 * and compares the recorded requests, notices and dialogs with the stored state. The print sink
 * and Qt's message handler are process-wide, so cases that replace them put them back. Where order
 * matters, a request or an exit is left open while a second operation runs, and is released
 * afterwards.
 */
#include "controller/scripted_kernel.h"

#include <QTest>
#include <yaml-cpp/yaml.h>

#include "common/app_path.h"
#include "common/print.h"
#include "controller/core_event_handler.h"
#include "controller/log_export.h"
#include "controller/selection.h"
#include "core/event_manager.h"
#include "l10n/app_localizations.h"
#include "models/log.h"
#include "providers/computed_cells.h"
#include "yaml_json.h"

namespace {

using namespace std::chrono_literals;

// Keeps what reaches the console while it lives.
class ConsoleCapture {
 public:
  // Installing returns the handler that was active, which is kept for the destructor. The list
  // outlives each capture, so it is emptied here to drop the lines of an earlier one.
  ConsoleCapture() : previous_(qInstallMessageHandler(&ConsoleCapture::handle)) { lines().clear(); }
  ~ConsoleCapture() { qInstallMessageHandler(previous_); }
  // A copy would put the previous handler back when it is destroyed, ending the capture while the
  // first object still lives.
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  static QStringList& lines() {
    // Qt takes a plain function pointer with no context argument, so the handler can't reach an
    // instance and the lines have to be static.
    static QStringList captured;
    return captured;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
  QtMessageHandler previous_;
};

// ---- the control API's secret ----

TEST_F(ControllerTest, TheControlApiGetsOneStoredSecretInTheLiveUpdateAndInConfigYaml) {
  auto& ctl = controller();
  kernel_.connected = true;
  oneProfile();
  patchKarvoConfigProvider().updateState([](KarvoConfig patch) -> std::optional<KarvoConfig> {
    patch.externalController = ExternalControllerStatus::open;
    return patch;
  });

  awaitTask(ctl.updateKarvoConfig());
  ASSERT_EQ(kernel_.count(ActionMethod::updateConfig), 1);
  // The request's data is a JSON string that itself holds JSON text, hence the get and the second
  // parse. The scripted kernel has no answer for updateConfig, but it records a request before it
  // looks for an answer.
  const auto sent = Json::parse(kernel_.calls.back().second.get<std::string>());
  ASSERT_TRUE(sent.contains("secret")) << sent.dump();
  const QString secret = QString::fromStdString(sent["secret"].get<std::string>());
  EXPECT_GE(secret.size(), 32) << "at least 128 bits";
  EXPECT_TRUE(patchKarvoConfigProvider().value().hasSecret());
  EXPECT_EQ(patchKarvoConfigProvider().value().secret, secret) << "stored with the settings";
  // Asking again must give the value already sent; a secret made anew on each call would differ
  // here.
  EXPECT_EQ(ctl.controlApiSecret(), secret) << "made once";

  awaitTask(ctl.setupKarvoConfig());
  const Json written = yamlToJson(YAML::LoadFile(appPath().configFilePath().toStdString()));
  EXPECT_EQ(written["external-controller"], "127.0.0.1:9090");
  EXPECT_EQ(written["secret"], secret.toStdString());

  awaitTask(ctl.savePreferences());
  // A second store opened on the same file, so the check reads what was saved and not what the
  // controller's own store holds.
  Preferences reread(home_.filePath(QStringLiteral("shared_preferences.json")));
  ASSERT_TRUE(reread.getConfig().has_value());
  EXPECT_EQ(reread.getConfig()->patchKarvoConfig.secret, secret);
}

// ---- what reaches the log ----

TEST_F(ControllerTest, NoLineKeepsTheTokenOfAUrlInTheLogTheConsoleAnExportOrANotice) {
  auto& ctl = controller();
  CoreEventManager events;
  CoreEventHandler handler(ctl, events);
  // As the start-up connects the client's lines to the log list.
  commonPrint().setSink([](const QString& line, LogLevel level) {
    Log log;
    log.logLevel = level;
    log.payload = line;
    logsProvider().addAppLog(std::move(log));
  });
  ConsoleCapture console;

  Log kernelLine;
  kernelLine.logLevel = LogLevel::error;
  kernelLine.payload = QStringLiteral("dial https://u:p@sub.test/s?token=kernel-secret#f failed");
  handler.onLog(kernelLine);
  commonPrint().log(QStringLiteral("fetching https://sub.test/api?token=client-secret"));

  ASSERT_EQ(notices().size(), 1U);
  EXPECT_EQ(notices().front(), QStringLiteral("dial https://sub.test/s failed"));
  // Both tokens, kernel-secret and client-secret, contain "secret", so one search finds either;
  // the login needs its own.
  const auto leaks = [](const QString& text) {
    return text.contains(QStringLiteral("secret")) || text.contains(QStringLiteral("u:p@"));
  };
  for (const auto& line : console.lines()) EXPECT_FALSE(leaks(line)) << line.toStdString();
  const auto logs = globalState().appState.logs.list();
  EXPECT_GE(logs.size(), 3U) << "the kernel's line, the notice's line and the client's line";
  for (const auto& log : logs) EXPECT_FALSE(leaks(log.payload)) << log.payload.toStdString();
  EXPECT_FALSE(leaks(QString::fromUtf8(logExportBytes(logs))));
  commonPrint().setSink({});
}

// ---- a proxy change the kernel does not answer ----

TEST_F(ControllerTest, AnUnansweredProxyChangeIsLoggedAndTheChoiceFollowsWhatTheKernelUses) {
  auto& ctl = controller();
  kernel_.connected = true;
  oneProfile();
  // A method without an entry makes invoke return no result at all, which differs from an answer
  // that reports a failure.
  kernel_.answers.erase(ActionMethod::changeProxy);
  kernel_.answers[ActionMethod::getProxies] = Json::parse(R"({
    "GLOBAL": {"name":"GLOBAL","type":"Selector","all":["Proxy"],"now":"Proxy"},
    "Proxy": {"name":"Proxy","type":"Selector","all":["a","b"],"now":"a"},
    "a": {"name":"a","type":"Shadowsocks"},
    "b": {"name":"b","type":"Shadowsocks"}})");
  std::vector<QString> printed;
  commonPrint().setSink([&printed](const QString& line, LogLevel level) {
    if (level == LogLevel::warning) printed.push_back(line);
  });

  SelectionOperations selection(ctl);
  // The choice is set to b before the kernel is asked, while the kernel's group reports a as
  // "now". Ending on a therefore shows that the stored choice was replaced by what the kernel
  // uses.
  selection.updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("b"));
  awaitTask(selection.changeProxy(QStringLiteral("Proxy"), QStringLiteral("b")));
  commonPrint().setSink({});

  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                          [](const QString& line) { return line.contains(QStringLiteral("changeProxy Proxy -> b")); }));
  EXPECT_GE(kernel_.count(ActionMethod::getProxies), 1) << "the group is read again";
  EXPECT_EQ(selection.getSelectedProxyName(QStringLiteral("Proxy")), QStringLiteral("a"));
  EXPECT_EQ(cells::read(currentProfileProvider())->selectedMap.at(QStringLiteral("Proxy")), QStringLiteral("a"));
}

// ---- the end of a kernel connection ----

TEST_F(ControllerTest, ATrafficAnswerThatArrivesAfterTheStopIsDropped) {
  auto& ctl = controller();
  awaitTask(ctl.updateStatus(true));
  ASSERT_TRUE(globalState().isStart());
  kernel_.held = [](ActionMethod method, const Json&) { return method == ActionMethod::getTotalTraffic; };
  auto polling = ctl.updateTraffic();
  // The kernel consults held only when a request comes in. The traffic request already waiting
  // stays suspended on release, while the requests of the stop below are answered at once.
  kernel_.held = nullptr;
  awaitTask(ctl.updateStatus(false));
  kernel_.release.complete(true);
  awaitTask(std::move(polling));
  // The table's answer is 10 up and 20 down, so zeros here mean that the late answer was not
  // stored.
  EXPECT_EQ(globalState().appState.totalTraffic.up, 0);
  EXPECT_EQ(globalState().appState.totalTraffic.down, 0);
}

// The scripted kernel begins disconnected, so the start itself has to bring it up, which is the
// first preload. If coreRestartPending stayed set after that, the next loss would be taken for an
// intended one and ignored; the second preload shows that it was handled.
TEST_F(ControllerTest, AStartThatReconnectsLeavesTheNextLossToBeHandled) {
  auto& ctl = controller();
  awaitTask(ctl.updateStatus(true));
  ASSERT_EQ(kernel_.preloads, 1);
  EXPECT_FALSE(globalState().coreRestartPending);
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_EQ(kernel_.preloads, 2) << "the loss passed for the client's own restart";
  EXPECT_EQ(ctl.runState(), ProxyRunState::running);
}

TEST_F(ControllerTest, TheExitsOwnEndOfTheConnectionShowsNoNotice) {
  auto& ctl = controller();
  kernel_.connected = true;
  coreStatusProvider().set(CoreStatus::connected);
  // destroy() waits on this gate, so the exit is still under way when the loss of the connection
  // is reported. The gate has to complete before the exit is awaited, or the wait would not end.
  kernel_.destroyGate = Completer<bool>();
  auto exit = ctl.handleExit();
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_TRUE(notices().empty());
  kernel_.destroyGate->complete(true);
  awaitTask(exit);
}

// ---- start-up ----

TEST_F(ControllerTest, SettingsKeptInABackupAreToldOfOnce) {
  const QString backup = home_.filePath(QStringLiteral("shared_preferences.config.bak"));
  // Has to be set before the first controller() call, which applies it while building the one
  // controller that later calls return.
  configure = [backup](AppControllerOptions& options) { options.settingsBackups = {backup}; };
  auto& ctl = controller();
  awaitTask(ctl.init());
  ASSERT_EQ(dialogs.size(), 1U);
  EXPECT_EQ(dialogs.front(), AppLocalizations::current().tip() + QStringLiteral(": ") +
                                 AppLocalizations::current().settingsRecovered(backup));
}

// ---- tasks nobody awaits ----

TEST_F(ControllerTest, AFailureOfAnEventsTaskIsLogged) {
  auto& ctl = controller();
  kernel_.connected = true;
  // The provider's answer arrives but is not valid JSON, so the failure comes from reading it and
  // not from a missing reply.
  kernel_.answers[ActionMethod::getExternalProvider] = Json("not json");
  std::vector<QString> printed;
  commonPrint().setSink([&printed](const QString& line, LogLevel level) {
    if (level == LogLevel::error) printed.push_back(line);
  });
  CoreEventManager events;
  CoreEventHandler handler(ctl, events);
  handler.onLoaded(QStringLiteral("subs"));
  // onLoaded hands back no task to await, so the event loop runs until an error line appears or
  // five seconds pass.
  const bool logged = QTest::qWaitFor([&] { return !printed.empty(); }, 5000);
  // The sink refers to the local list, so it is removed before the assertion, which leaves the
  // function at once when it fails.
  commonPrint().setSink({});
  ASSERT_TRUE(logged);
  EXPECT_TRUE(printed.front().contains(QStringLiteral("subs"))) << printed.front().toStdString();
}

}  // namespace
