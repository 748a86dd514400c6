/*
 * Drives the client's service and controller against a separate kernel process, so that starts,
 * requests, events and exits pass between two real processes. The fixture gives each test a
 * temporary home with a config file, and a test sets its environment switches before it makes a
 * bridge, since the process is started later, by preload(). Requests are coroutine tasks that the
 * test awaits one by one, while events gather in a recorder shared by the fixture and polled with
 * timed waits. The tests cover a full session, the decoding of replies, a second connection, and
 * kernels that exit early, stay silent or are killed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>

#include "common/app_path.h"
#include "core/controller.h"
#include "core/errors.h"
#include "fake_kernel.h"
#include "models/core/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"

// The client bridge against the stand-in kernel program built beside the tests.
namespace {

using namespace std::chrono_literals;

// Proxy lists Auto first, so finding b or a selected later shows that a choice was applied and not
// just the first entry taken. Auto tests both a and b, which is where the delay events come from.
const char* kConfig = R"(mixed-port: 7890
mode: rule
log-level: info
proxies:
  - {name: a, type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}
  - {name: b, type: ss, server: 192.0.2.2, port: 8388, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: Proxy, type: select, proxies: [Auto, a, b]}
  - {name: Auto, type: url-test, proxies: [a, b], url: "http://auto.test/generate_204"}
rules:
  - MATCH,Proxy
)";

class StandInKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore");
    // A skip here returns from SetUp and the test body does not run, but gtest still calls
    // TearDown.
    if (!QFileInfo(program_).isExecutable()) GTEST_SKIP() << "the stand-in kernel is not built beside the tests";
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    // By the XDG rules this variable takes precedence over the default under HOME, so a value
    // inherited from the session could lead the data path out of the temporary home.
    qunsetenv("XDG_DATA_HOME");
    qputenv("LUMVIK_STANDIN_DELAY_SCALE", "0.01");
    ASSERT_TRUE(QDir().mkpath(appPath().homeDirPath()));
    QFile config(appPath().configFilePath());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The file is closed, and its buffer flushed, when config goes out of scope at the end of
    // SetUp, before a test can start a kernel.
    config.write(kConfig);
  }

  // The environment belongs to the whole test process, so a switch left set would change the
  // kernel of the next test. Clearing it here also covers a test that stops early at a failed
  // ASSERT.
  void TearDown() override {
    qunsetenv("LUMVIK_STANDIN_DELAY_SCALE");
    qunsetenv("LUMVIK_STANDIN_SILENT_METHODS");
    qunsetenv("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT");
  }

  // A bridge that starts the stand-in kernel directly.
  std::unique_ptr<TestBridge> bridge(CoreTimeouts timeouts = quickTimeouts()) {
    auto made = std::make_unique<TestBridge>(timeouts, std::size_t{64} << 20, program_);
    made->helper.admin = false;
    // The listener is a plain pointer to a fixture member. The bridge is a local of the test body
    // and so goes before events_ does.
    made->events.addListener(&events_);
    return made;
  }

  // The listener comes off only after destroy() has finished, so events raised during the teardown
  // still have a recorder.
  void release(TestBridge& made) {
    awaitTask(made.service->destroy());
    made.events.removeListener(&events_);
  }

  // Blocks until the task is done and hands back its result. An exception thrown in the task comes
  // out here, which the EXPECT_THROW checks and the try block rely on.
  template <class T>
  static T run(QCoro::Task<T> task) {
    return awaitTask(std::move(task));
  }

  QString program_;
  QTemporaryDir home_;
  // Gathers events over the whole test, so the checks ask whether an entry is present or whether
  // there are enough of them.
  EventRecorder events_;
};

// Keeps two cases apart: a group without a current choice gives an empty string, a missing group
// gives "<no group>". With duplicate names the first match wins.
QString nowOf(const std::vector<Group>& groups, const QString& name) {
  for (const auto& group : groups)
    if (group.name == name) return group.now.value_or(QString());
  return QStringLiteral("<no group>");
}

TEST_F(StandInKernelTest, StartInitSetUpChangeProxyDelayEventsAndShutdown) {
  // Leaves getMemory unanswered, so that the three requests made near the end are still pending
  // when the shutdown comes.
  qputenv("LUMVIK_STANDIN_SILENT_METHODS", "getMemory");
  auto made = bridge();
  CoreService& service = *made->service;
  CoreController controller(service);

  // Start: the kernel connects back to the awaited start.
  EXPECT_EQ(run(controller.preload()), QString());
  EXPECT_TRUE(controller.isCompleted());
  EXPECT_GT(service.kernelProcessId(), 0);

  // Init and set-up.
  EXPECT_FALSE(run(controller.isInit()));
  EXPECT_TRUE(run(controller.init(10)));
  EXPECT_TRUE(run(controller.isInit()));
  // An empty string means the config is valid; otherwise the string is the error. "proxies: 5" is
  // well-formed YAML but has a number where a list belongs.
  EXPECT_EQ(run(controller.validateConfig(QString::fromUtf8(kConfig))), QString());
  EXPECT_FALSE(run(controller.validateConfig(QStringLiteral("proxies: 5\n"))).isEmpty());
  EXPECT_EQ(run(controller.setupConfig({{{QStringLiteral("Proxy"), QStringLiteral("b")}}, QStringLiteral("http://t")})),
            QString());

  // Groups in the kernel's order, with the selection applied.
  auto groups = run(controller.getProxiesGroups(QStringLiteral("http://t"), {}, {}, ProxiesSortType::none));
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(nowOf(groups, QStringLiteral("Proxy")), QStringLiteral("b"));

  // Change of proxy.
  EXPECT_EQ(run(controller.changeProxy({QStringLiteral("Proxy"), QStringLiteral("a")})), QString());
  groups = run(controller.getProxiesGroups(QStringLiteral("http://t"), {}, {}, ProxiesSortType::name));
  EXPECT_EQ(nowOf(groups, QStringLiteral("Proxy")), QStringLiteral("a"));

  // Delay test.
  const auto delay = run(controller.getDelay(QStringLiteral("http://t"), QStringLiteral("a")));
  EXPECT_EQ(delay.name, QStringLiteral("a"));
  EXPECT_EQ(delay.url, QStringLiteral("http://t"));
  EXPECT_TRUE(delay.value.has_value());

  // Events: the url-test group's health checks arrive as delay events; the log
  // stream starts on request.
  EXPECT_TRUE(QTest::qWaitFor([&] { return events_.delays.size() >= 2; }, 10000));
  controller.startLog();
  EXPECT_EQ(run(controller.changeProxy({QStringLiteral("Proxy"), QStringLiteral("b")})), QString());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !events_.logs.isEmpty(); }, 10000));
  EXPECT_TRUE(run(controller.startListener()));
  EXPECT_GE(run(controller.getTotalTraffic(false)).up, 0.0);

  // Shutdown while three requests wait: they all end at once, and the end of the
  // connection is raised as "socket done".
  auto a = service.invoke(ActionMethod::getMemory, nullptr, 60s);
  auto b = service.invoke(ActionMethod::getMemory, nullptr, 60s);
  auto c = service.invoke(ActionMethod::getMemory, nullptr, 60s);
  // Runs the event loop for a moment so that the requests can go out before the shutdown.
  QTest::qWait(50);
  // Read before the shutdown, because the process entry is looked up by this number afterwards.
  const qint64 pid = service.kernelProcessId();
  EXPECT_TRUE(run(controller.shutdown()));
  EXPECT_FALSE(awaitTask(a).has_value());
  EXPECT_FALSE(awaitTask(b).has_value());
  EXPECT_FALSE(awaitTask(c).has_value());
  EXPECT_FALSE(controller.isCompleted());
  EXPECT_TRUE(QTest::qWaitFor([&] { return events_.crashes.contains(QStringLiteral("socket done")); }, 5000));
  // On Linux the /proc entry stays until an ended child has been reaped, so this checks that the
  // process was both stopped and collected.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000));

  // A later start works again on the same server socket.
  EXPECT_EQ(run(controller.preload()), QString());
  EXPECT_TRUE(controller.isCompleted());
  release(*made);
}

TEST_F(StandInKernelTest, ProvidersConnectionsConfigAndFilesDecode) {
  // Defines two proxy providers and one rule provider, which are the three entries expected below,
  // in this order: sub, remote, ads.
  const char* withProviders = R"(mixed-port: 7890
proxies:
  - {name: a, type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}
proxy-providers:
  sub: {type: file, path: ./providers/sub.yaml}
  remote: {type: http, url: "http://sub.example/list", path: ./providers/remote.yaml}
rule-providers:
  ads: {type: inline, behavior: domain, payload: [example.com, example.org]}
proxy-groups:
  - {name: Proxy, type: select, proxies: [a], use: [sub]}
rules:
  - RULE-SET,ads,REJECT
  - MATCH,Proxy
)";
  ASSERT_TRUE(QDir().mkpath(appPath().homeDirPath() + QStringLiteral("/providers")));
  QFile provider(appPath().homeDirPath() + QStringLiteral("/providers/sub.yaml"));
  ASSERT_TRUE(provider.open(QIODevice::WriteOnly));
  // One proxy in the file gives the count of 1 expected for sub.
  provider.write("proxies:\n  - {name: p1, type: ss, server: 192.0.2.9, port: 1, cipher: aes-128-gcm, password: y}\n");
  // Closing flushes the text to disk before the kernel is started and reads it.
  provider.close();
  QFile config(appPath().configFilePath());
  ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
  config.write(withProviders);
  config.close();
  const QString profileId = QStringLiteral("p1");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(appPath().getProfilePath(profileId)).absolutePath()));
  // The same text is stored as a profile, which getConfig() reads by its id and deleteFile()
  // removes at the end.
  QFile profile(appPath().getProfilePath(profileId));
  ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
  profile.write(withProviders);
  profile.close();

  auto made = bridge();
  CoreController controller(*made->service);
  EXPECT_EQ(run(controller.preload()), QString());
  EXPECT_TRUE(run(controller.init(10)));
  EXPECT_EQ(run(controller.setupConfig({{}, QStringLiteral("http://t")})), QString());

  const auto providers = run(controller.getExternalProviders());
  // A fatal check, since the lines below index entries 0 to 2.
  ASSERT_EQ(providers.size(), 3u);
  EXPECT_EQ(providers[0].name, QStringLiteral("sub"));
  EXPECT_EQ(providers[0].count, 1);
  EXPECT_FALSE(providers[0].subscriptionInfo.has_value());
  // A downloaded provider carries subscription figures, read as the client reads them.
  EXPECT_EQ(providers[1].name, QStringLiteral("remote"));
  EXPECT_EQ(providers[1].vehicleType, QStringLiteral("HTTP"));
  ASSERT_TRUE(providers[1].subscriptionInfo.has_value());
  EXPECT_GT(providers[1].subscriptionInfo->total, 0);
  EXPECT_GT(providers[1].subscriptionInfo->expire, 0);
  EXPECT_EQ(providers[2].name, QStringLiteral("ads"));
  // The inline payload holds two domains, example.com and example.org.
  EXPECT_EQ(providers[2].count, 2);
  const auto sub = run(controller.getExternalProvider(QStringLiteral("sub")));
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->vehicleType, QStringLiteral("File"));
  // An unknown name is reported in different ways: an empty optional here, a non-empty message
  // from updateExternalProvider(), and an exception from getConfig().
  EXPECT_FALSE(run(controller.getExternalProvider(QStringLiteral("none"))).has_value());
  EXPECT_EQ(run(controller.updateExternalProvider(QStringLiteral("sub"))), QString());
  EXPECT_FALSE(run(controller.updateExternalProvider(QStringLiteral("none"))).isEmpty());

  const Json parsed = run(controller.getConfig(profileId));
  EXPECT_TRUE(parsed.contains("proxy-groups"));
  EXPECT_THROW(run(controller.getConfig(QStringLiteral("missing"))), CoreKernelError);

  UpdateParams update;
  update.mixedPort = 7891;
  update.mode = Mode::global;
  EXPECT_EQ(run(controller.updateConfig(update)), QString());

  EXPECT_TRUE(run(controller.startListener()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !events_.requests.isEmpty(); }, 10000));
  const auto connections = run(controller.getConnections());
  EXPECT_FALSE(connections.empty());
  const auto traffic = run(controller.getTraffic(true));
  EXPECT_GE(traffic.up, 0.0);
  EXPECT_TRUE(run(controller.stopListener()));

  // Deletions stay inside the home directory.
  EXPECT_FALSE(run(controller.deleteFile(home_.path() + QStringLiteral("/elsewhere"))).isEmpty());
  EXPECT_EQ(run(controller.deleteFile(appPath().getProfilePath(profileId))), QString());
  EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(profileId)));
  release(*made);
}

TEST_F(StandInKernelTest, ASecondConnectionAttemptDoesNotReplaceTheKernel) {
  auto made = bridge();
  CoreController controller(*made->service);
  EXPECT_EQ(run(controller.preload()), QString());
  // Attached after the real kernel has connected, so it counts only refusals from then on.
  QSignalSpy refused(made->service.get(), &CoreService::connectionRefused);

  FakeKernel intruder(run(made->service->serverPort()));
  // The connection is first made at the socket level and then turned down by the service, so both
  // this and the refusal signal are expected.
  ASSERT_TRUE(intruder.waitConnected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 5000));
  // False is the expected answer because init() is not called in this test; what matters is that a
  // reply comes.
  EXPECT_FALSE(run(controller.isInit()));  // the kernel still answers
  EXPECT_TRUE(events_.crashes.isEmpty());
  release(*made);
}

TEST_F(StandInKernelTest, AKernelThatExitsBeforeConnectingFailsTheStart) {
  qputenv("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT", "1");
  auto made = bridge();
  // Must exist before the start, since the line looked for below is logged while the start fails.
  LogCapture log;
  CoreController controller(*made->service);
  // A try block instead of EXPECT_THROW, because the exact message is checked too.
  try {
    run(controller.preload());
    ADD_FAILURE() << "the start should fail";
  } catch (const CoreStartError& e) {
    EXPECT_STREQ(e.what(), "the kernel exited with code 1 before connecting");
  }
  EXPECT_TRUE(log.contains(QStringLiteral("lumvikCore: exiting before connecting"), LogLevel::warning));
  EXPECT_FALSE(controller.isCompleted());
  release(*made);
}

TEST_F(StandInKernelTest, ASilentKernelTimesOut) {
  qputenv("LUMVIK_STANDIN_SILENT_METHODS", "changeProxy,getTotalTraffic,asyncTestDelay");
  auto timeouts = quickTimeouts();
  // Set before the bridge is made, as the timeouts are handed over at its construction.
  timeouts.request = 300ms;
  auto made = bridge(timeouts);
  CoreController controller(*made->service);
  EXPECT_EQ(run(controller.preload()), QString());
  // The same silence shows differently by method: changing the proxy throws, the traffic total
  // falls back to zeros, and the delay becomes -1.
  EXPECT_THROW(run(controller.changeProxy({QStringLiteral("Proxy"), QStringLiteral("a")})), CoreNoReplyError);
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(run(controller.getTotalTraffic(true)), (Traffic{0, 0}));
  EXPECT_EQ(run(controller.getDelay(QStringLiteral("http://t"), QStringLiteral("a"))).value, -1);
  // The connection is still good for the methods it answers.
  EXPECT_FALSE(run(controller.isInit()));
  release(*made);
}

// A kernel that died is not waited for: a request (a page's read of the
// groups) ends at once, saying so, however long the connection wait, and
// nothing logs a wait for it. The next start brings one up, and it answers.
TEST_F(StandInKernelTest, AKernelThatDiedIsNotWaitedFor) {
  auto timeouts = quickTimeouts();
  // An hour makes the difference plain: a request that waited for a connection would run far past
  // the 30 s guard below.
  timeouts.connectWait = std::chrono::hours(1);
  auto made = bridge(timeouts);
  CoreService& service = *made->service;
  CoreController controller(service);
  EXPECT_EQ(run(controller.preload()), QString());
  const qint64 pid = service.kernelProcessId();
  // Must be fatal: kill() with 0 or a negative number signals a process group or more, which could
  // include the test itself.
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(QTest::qWaitFor([&] { return events_.crashes.contains(QStringLiteral("socket done")); }, 30000));
  // The client ends the connection that ended.
  EXPECT_TRUE(run(controller.shutdown()));
  ASSERT_FALSE(controller.isCompleted());
  EXPECT_FALSE(service.awaitsKernel());

  LogCapture log;
  // Started without run(), which would block for as long as the request waits; polling isReady()
  // lets the test fail after 30 s instead.
  auto groups = service.getProxies();
  // A guard far below the hour-long connection wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups.isReady(); }, 30000)) << "the request waits for a kernel that is gone";
  // No value, empty or other: that no kernel runs.
  EXPECT_THROW(awaitTask(std::move(groups)), CoreNotRunningError);
  EXPECT_FALSE(log.contains(QStringLiteral("Invoke pre")));

  EXPECT_EQ(run(controller.preload()), QString());
  EXPECT_TRUE(run(service.getProxies()).has_value());
  release(*made);
}

}  // namespace
