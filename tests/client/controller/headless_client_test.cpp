#include "controller/controller_fixture.h"

#include <QScopeGuard>
#include <QTimer>

#include "app/client_entry.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "controller/proxy_run.h"
#include "l10n/message_text.h"
#include "manager/window_manager.h"
#include "state/message_queue.h"
#include "window_ext/window_ext_manager.h"

// The client without a window, end to end against the stand-in kernel.
namespace {

using namespace std::chrono_literals;

std::vector<std::string> sequence(const YAML::Node& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.as<std::string>());
  return out;
}

QString nowOf(const std::vector<Group>& groups, const QString& name) {
  for (const auto& group : groups)
    if (group.name == name) return group.now.value_or(QString());
  return QStringLiteral("<no group>");
}

TEST_F(ControllerE2E, StartUpAppliesTheProfileRunsTheProxyStopsItAndShutsDownInOrder) {
  makeController();
  awaitTask(controller_->init());

  // Start-up: connected, initialised, the profile applied and (auto-run) started.
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
  EXPECT_TRUE(globalState().appState.isInit);
  EXPECT_TRUE(globalState().isStart());
  ASSERT_TRUE(QTest::qWaitFor([&] { return globalState().appState.runTime.has_value(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return systemProxy.has_value(); }, 5000)) << "the system proxy follows the start";
  EXPECT_EQ(*systemProxy, 7899);

  // config.yaml: the patch over the profile, the added rules first with the
  // match target resolved, "rules" last.
  const YAML::Node config = configYaml();
  EXPECT_EQ(config["mixed-port"].as<int>(), 7899);
  EXPECT_FALSE(config["profile"]["store-selected"].as<bool>());
  EXPECT_EQ(config["proxies"].size(), 2U);
  EXPECT_EQ(sequence(config["rules"]),
            (std::vector<std::string>{"DOMAIN-SUFFIX,ads.test,REJECT", "DOMAIN,mine.test,Proxy", "DOMAIN,direct.test,DIRECT",
                                      "MATCH,Proxy"}));
  std::string lastKey;
  for (const auto& entry : config) lastKey = entry.first.as<std::string>();
  EXPECT_EQ(lastKey, "rules");

  // Kernel requests, in order: initialise, read the profile, load config.yaml
  // with the selection, groups and providers, then the proxy's listener.
  const auto& r = *recorder_;
  const int init = r.indexOf(ActionMethod::initKarvo);
  const int parse = r.indexOf(ActionMethod::getConfig, init);
  const int setup = r.indexOf(ActionMethod::setupConfig, parse);
  const int groups = r.indexOf(ActionMethod::getProxies, setup);
  const int providers = r.indexOf(ActionMethod::getExternalProviders, groups);
  const int listener = r.indexOf(ActionMethod::startListener, providers);
  EXPECT_GE(init, 0);
  EXPECT_GT(parse, init);
  EXPECT_GT(setup, parse);
  EXPECT_GT(groups, setup);
  EXPECT_GT(providers, groups);
  EXPECT_GT(listener, providers);
  EXPECT_EQ(r.count(ActionMethod::setupConfig), 1) << "settings unchanged since the set-up: no second one";
  const Json params = Json::parse(r.lastData(ActionMethod::setupConfig)->get<std::string>());
  EXPECT_EQ(params["selected-map"]["Proxy"], "b");
  EXPECT_EQ(nowOf(globalState().appState.groups, QStringLiteral("Proxy")), QStringLiteral("b"));
  ASSERT_TRUE(globalState().appliedSetupState.has_value());
  EXPECT_EQ(globalState().appliedSetupState->profileId, QStringLiteral("p1"));

  // Traffic arrives through the update loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.count(ActionMethod::getTotalTraffic) >= 2; }, 5000));

  // Stop: the loop ends, the figures reset, the system proxy is cleared.
  awaitTask(controller_->updateStatus(false));
  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().appState.runTime.has_value());
  EXPECT_EQ(globalState().appState.totalTraffic, Traffic{});
  EXPECT_EQ(globalState().appState.traffics.size(), 0U);
  EXPECT_FALSE(systemProxy.has_value());
  EXPECT_GE(r.indexOf(ActionMethod::stopListener), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.indexOf(ActionMethod::resetTraffic) >= 0; }, 2000));

  // Orderly shutdown: settings saved, system proxy cleared, kernel ended, exit 0.
  const qint64 pid = bridge_->service->kernelProcessId();
  ASSERT_GT(pid, 0);
  const int clearsBefore = systemProxyClears;
  awaitTask(controller_->handleExit());
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_GT(systemProxyClears, clearsBefore);
  EXPECT_FALSE(bridge_->service->isCompleted());
  EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(pid); }, 5000)) << "the kernel was left running";
  Preferences reread(appPath().sharedPreferencesPath());
  const auto saved = reread.getConfig();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->currentProfileId, QStringLiteral("p1"));
  EXPECT_EQ(saved->profiles.size(), 1U);

  // A second exit request does nothing more.
  awaitTask(controller_->handleExit());
  EXPECT_EQ(exits.size(), 1U);
}

// The desktop session ends: the event loop is left without the orderly exit
// (as Qt does on Windows' end-session message, after aboutToQuit). The
// "shouldTerminate" it sends reaches the window's listener, the orderly exit
// runs (settings saved, system proxy cleared, kernel ended) and the loop runs
// on until it is done.
TEST_F(ControllerE2E, TheSessionsEndRunsTheOrderlyExit) {
  makeController();
  awaitTask(controller_->init());
  ASSERT_TRUE(QTest::qWaitFor([&] { return systemProxy.has_value(); }, 5000));
  const qint64 pid = bridge_->service->kernelProcessId();
  ASSERT_GT(pid, 0);
  // Stopped first, as the start-up test does, so that no traffic request is
  // left open when the kernel goes.
  awaitTask(controller_->updateStatus(false));
  const int clearsBefore = systemProxyClears;
  controller_->ports().window = std::make_shared<HeadlessWindow>([this](int code) {
    exits.push_back(code);
    QCoreApplication::exit(code);
  });
  WindowManager::Hooks hooks;
  hooks.exit = [this] { runDetached(controller_->handleExit(), QStringLiteral("Exiting")); };
  WindowManager listener(nullptr, hooks);
  windowExtManager().sendShouldTerminateOnSessionEnd();

  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  EXPECT_EQ(runEventLoop(*controller_), 0);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_GT(systemProxyClears, clearsBefore) << "the exit did not clear the system proxy";
  EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(pid); }, 5000)) << "the kernel was left running";
  EXPECT_TRUE(Preferences(appPath().sharedPreferencesPath()).getConfig().has_value()) << "the settings were not saved";
}

// An exit (tray, signal, the session's end) while the start waits for the
// kernel's listener: the exit clears the system proxy and ends the kernel, and
// the start that ends after it sets nothing again.
TEST_F(ControllerE2E, AnExitDuringTheStartLeavesTheSystemProxyCleared) {
  qputenv("LUMVIK_STANDIN_SILENT_METHODS", "startListener");
  makeController();
  auto init = controller_->init();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::startListener) == 1; }, 30000));
  awaitTask(controller_->handleExit());
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_FALSE(systemProxy.has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return init.isReady(); }, 30000)) << "the start never ended";
  // The start's update loop (if any) has run a pass by the next turn of the event loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(systemProxy.has_value()) << "the start set the system proxy after the exit";
}

TEST_F(ControllerE2E, AKernelThatDiesWhileTheProxyRunsIsRestartedOnceThenTheProxyStops) {
  // Each kernel dies this long after connecting, the restarted one too.
  qputenv("LUMVIK_STANDIN_CRASH_AFTER_MS", "2500");
  makeController();
  auto queue = std::make_unique<MessageQueue>(eventLoopTimers());
  globalState().setMessageQueue(queue.get());
  const auto dropQueue = qScopeGuard([] { globalState().setMessageQueue(nullptr); });
  std::vector<CommonMessage> notices;
  QObject watcher;  // goes before the queue
  cells::watch(&watcher, queue->shownMessages(), [&notices](const std::vector<CommonMessage>& shown) {
    for (const auto& message : shown) notices.push_back(message);
  });
  awaitTask(controller_->init());
  ASSERT_TRUE(globalState().isStart());
  ASSERT_TRUE(QTest::qWaitFor([&] { return systemProxy.has_value(); }, 5000));
  const qint64 first = bridge_->service->kernelProcessId();
  ASSERT_GT(first, 0);

  // The first death: a new kernel, set up again, with the proxy still running.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const qint64 now = bridge_->service->kernelProcessId();
        return now > 0 && now != first && globalState().appState.coreStatus == CoreStatus::connected &&
               recorder_->count(ActionMethod::setupConfig) >= 2;
      },
      15000))
      << "the kernel was not restarted";
  // Running again, the system proxy with it, once the new kernel listens
  // (nothing listened in between, and the system proxy pointed nowhere).
  EXPECT_TRUE(QTest::qWaitFor([&] { return globalState().isStart() && systemProxy.has_value(); }, 15000));
  EXPECT_GE(recorder_->count(ActionMethod::startListener), 2) << "the restarted kernel's listener is started again";

  // The second death: no further restart; the proxy stops and the system proxy is cleared.
  const int setups = recorder_->count(ActionMethod::setupConfig);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !globalState().isStart(); }, 15000)) << "the proxy kept running";
  EXPECT_FALSE(systemProxy.has_value());
  EXPECT_FALSE(globalState().appState.runTime.has_value());
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::disconnected);
  QTest::qWait(500);
  EXPECT_EQ(recorder_->count(ActionMethod::setupConfig), setups) << "restarted a second time";
  EXPECT_FALSE(bridge_->service->isCompleted());

  // The user is told what happened and what to do, with a button that does it.
  const QString lost = QStringLiteral(
      "The kernel stopped and could not be restarted: the proxy and the system proxy are off. "
      "Press Start to try again.");
  const auto isLost = [&lost](const CommonMessage& m) { return m.text == lost; };
  const bool said = QTest::qWaitFor([&] { return std::any_of(notices.begin(), notices.end(), isLost); }, 15000);
  globalState().setMessageQueue(nullptr);
  ASSERT_TRUE(said) << "the only word of the lost kernel is the connection's end";
  const auto told = std::find_if(notices.begin(), notices.end(), isLost);
  ASSERT_TRUE(told->actionState.has_value());
  EXPECT_EQ(told->actionState->label, QStringLiteral("Start"));
}

// The system refuses the system proxy: the proxy runs, and the user is told
// that what follows the system proxy does not go through it.
TEST_F(ControllerE2E, ASystemProxyTheSystemRefusesIsTold) {
  systemProxyRefused = true;
  makeController();
  auto queue = std::make_unique<MessageQueue>(eventLoopTimers());
  globalState().setMessageQueue(queue.get());
  const auto dropQueue = qScopeGuard([] { globalState().setMessageQueue(nullptr); });
  std::vector<QString> notices;
  QObject watcher;  // goes before the queue
  cells::watch(&watcher, queue->shownMessages(), [&notices](const std::vector<CommonMessage>& shown) {
    for (const auto& message : shown) notices.push_back(message.text);
  });
  awaitTask(controller_->init());
  EXPECT_TRUE(QTest::qWaitFor([&] { return globalState().appState.runTime.has_value(); }, 5000));
  const QString notSet = QStringLiteral(
      "The system proxy was not set: the system refused it. "
      "Apps that follow the system proxy do not go through the proxy.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::find(notices.begin(), notices.end(), notSet) != notices.end(); }, 5000))
      << "a system proxy that was not set is only logged";
  EXPECT_FALSE(systemProxy.has_value());
  EXPECT_TRUE(globalState().isStart()) << "the proxy itself runs";
  globalState().setMessageQueue(nullptr);
  awaitTask(controller_->updateStatus(false));
}

TEST_F(ControllerE2E, AKernelThatExitsBeforeConnectingFailsTheStartWithAMessage) {
  qputenv("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT", "1");
  makeController();
  auto queue = std::make_unique<MessageQueue>(eventLoopTimers());
  globalState().setMessageQueue(queue.get());
  awaitTask(controller_->init());
  qunsetenv("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT");
  globalState().setMessageQueue(nullptr);

  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::disconnected);
  EXPECT_FALSE(globalState().isStart());
  EXPECT_TRUE(globalState().appState.isInit) << "the start-up ends so that the start button can retry";
  ASSERT_EQ(queue->shownMessages().value().size(), 1U);
  EXPECT_TRUE(queue->shownMessages().value().front().text.contains(QStringLiteral("exited with code 1 before connecting")));
  EXPECT_EQ(recorder_->count(ActionMethod::setupConfig), 0);
  EXPECT_FALSE(systemProxy.has_value());
}

}  // namespace

namespace {

// The start-up with auto-run on, against a kernel that does not start its
// listener: the proxy stays stopped, the system proxy unset, the reason is
// told, and the rest of the start-up runs.
struct RefusedStart {
  const char* name;
  // A line of the stand-in's faults file, or empty.
  const char* fault;
  // Methods the stand-in leaves unanswered, or empty.
  const char* silent;
  // What the notice gives as the reason.
  const char* reason;
};

void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

class RefusedListener : public ControllerE2E, public ::testing::WithParamInterface<RefusedStart> {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    const QString faults = home_.filePath(QStringLiteral("faults"));
    if (*GetParam().fault) {
      QFile file(faults);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(GetParam().fault) + "\n");
    }
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults.toUtf8());
    if (*GetParam().silent) qputenv("LUMVIK_STANDIN_SILENT_METHODS", GetParam().silent);
  }
  void TearDown() override {
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    ControllerE2E::TearDown();
  }
};

TEST_P(RefusedListener, LeavesTheProxyStoppedTellsWhyAndTheStartUpGoesOn) {
  makeController();
  auto queue = std::make_unique<MessageQueue>(eventLoopTimers());
  globalState().setMessageQueue(queue.get());
  std::vector<QString> notices;
  QObject watcher;  // goes before the queue
  cells::watch(&watcher, queue->shownMessages(), [&notices](const std::vector<CommonMessage>& shown) {
    for (const auto& message : shown) notices.push_back(message.text);
  });
  // The start under way, as the power button shows it: each change with the
  // number of listener requests made by then.
  std::vector<std::pair<ProxyRunState, int>> states;
  cells::listen(&watcher, proxyRunStateProvider(), [&](ProxyRunState, ProxyRunState now) {
    states.emplace_back(now, recorder_->count(ActionMethod::startListener));
  });
  awaitTask(controller_->init());
  globalState().setMessageQueue(nullptr);
  EXPECT_EQ(states, (std::vector<std::pair<ProxyRunState, int>>{{ProxyRunState::starting, 0}, {ProxyRunState::stopped, 1}}))
      << "starting from the start's request until the listener's answer (or its time-out), never running";

  EXPECT_EQ(recorder_->count(ActionMethod::startListener), 1);
  EXPECT_TRUE(globalState().appState.isInit) << "the start-up ended early";
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().appState.runTime.has_value()) << "the power button shows the proxy running";
  EXPECT_FALSE(globalState().updateLoopArmed());
  EXPECT_FALSE(systemProxy.has_value()) << "the system proxy points at a port nobody listens on";
  const QString expected = message_text::ended(QStringLiteral("The proxy was not started: ") + QString::fromUtf8(GetParam().reason));
  EXPECT_EQ(notices, std::vector<QString>{expected});

  // A start that the kernel accepts runs: the same kernel once its faults are
  // gone; a kernel that leaves the method unanswered is replaced by one that answers.
  QFile::remove(home_.filePath(QStringLiteral("faults")));
  if (*GetParam().silent) {
    qunsetenv("LUMVIK_STANDIN_SILENT_METHODS");
    ASSERT_TRUE(awaitTask(controller_->restartCore()));
  }
  awaitTask(controller_->updateStatus(true));
  EXPECT_TRUE(globalState().isStart());
  EXPECT_TRUE(QTest::qWaitFor([&] { return systemProxy.has_value(); }, 20000));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedListener,
    ::testing::Values(RefusedStart{"False", "startListener=false", "", "the kernel did not start listening on the proxy port"},
                      RefusedStart{"ErrorAnswer", "startListener", "", "stand-in fault: startListener"},
                      RefusedStart{"NoAnswer", "", "startListener", "the kernel did not answer"}),
    [](const ::testing::TestParamInfo<RefusedStart>& info) { return std::string(info.param.name); });

}  // namespace
