#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "common/detached.h"
#include "core/errors.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "core/kernel_connection.h"
#include "fake_kernel.h"
#include "models/core/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"

namespace {

using namespace std::chrono_literals;

std::optional<ActionResult> wait(QCoro::Task<std::optional<ActionResult>>& task) {
  return awaitTask(task);
}

TEST(CoreService, RepliesAreMatchedById) {
  TestBridge bridge;
  auto kernel = bridge.connectKernel();
  auto& service = *bridge.service;

  // Two requests of the same method, answered in the reverse order.
  auto first = service.invoke(ActionMethod::getTraffic, true, std::nullopt);
  auto second = service.invoke(ActionMethod::getTraffic, false, std::nullopt);
  ASSERT_TRUE(kernel->waitForRequests(2));
  const auto& a = kernel->requests[0];
  const auto& b = kernel->requests[1];
  EXPECT_NE(a["id"], b["id"]);
  EXPECT_EQ(kernel->lines[0], R"({"method":"getTraffic","data":true,"id":)" + a["id"].dump() + "}");
  kernel->reply(b, "second");
  kernel->reply(a, "first");
  EXPECT_EQ(wait(first)->data, "first");
  EXPECT_EQ(wait(second)->data, "second");
}

// An answered request leaves nothing behind: a pile of answered entries (and
// their timers) would slow every later request.
TEST(CoreService, AnAnsweredRequestDropsItsEntryAtOnce) {
  TestBridge bridge;
  auto kernel = bridge.connectKernel();
  kernel->answer("getTraffic", "t");
  for (int i = 0; i < 20; ++i) {
    auto request = bridge.service->invoke(ActionMethod::getTraffic, true, std::nullopt);
    ASSERT_EQ(wait(request)->data, "t");
    EXPECT_EQ(bridge.service->pendingCount(), 0u) << i;
  }
}

// Without TCP_NODELAY a request sent while another is unanswered waits for the
// delayed acknowledgement (about 40 ms, up to 200 ms on Windows).
TEST(KernelConnection, TheKernelSocketSendsWithoutDelay) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
  QTcpSocket peer;
  peer.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
  ASSERT_TRUE(server.waitForNewConnection(5000));
  QTcpSocket* accepted = server.nextPendingConnection();
  ASSERT_NE(accepted, nullptr);
  KernelConnection connection(accepted, {}, 1 << 20);
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  ASSERT_EQ(::getsockopt(static_cast<int>(accepted->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
  EXPECT_NE(noDelay, 0);
}

// A request that alone awaits its result is on the wire before the event loop
// turns again: the kernel can answer while the client is still on its way back
// to the event loop.
TEST(CoreService, ALoneRequestLeavesWithoutWaitingForTheEventLoop) {
  TestBridge bridge;
  auto kernel = bridge.connectKernel();
  auto request = bridge.service->invoke(ActionMethod::getTraffic, true, std::nullopt);
  // Waits on the kernel's socket alone; the client's event loop does not run.
  ASSERT_TRUE(kernel->socket().waitForReadyRead(5000));
  ASSERT_EQ(kernel->requests.size(), 1u);
  kernel->reply(kernel->requests[0], "t");
  EXPECT_EQ(wait(request)->data, "t");
}

// A loopback pair: the accepted end as a kernel connection, the other end as the kernel.
struct ConnectionPair {
  QTcpServer server;
  QTcpSocket peer;
  std::unique_ptr<KernelConnection> connection;
  QByteArray received;

  explicit ConnectionPair(KernelConnection::Handlers handlers = {}, std::size_t maxLineBytes = 1 << 20) {
    EXPECT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    peer.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    EXPECT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* accepted = server.nextPendingConnection();
    EXPECT_NE(accepted, nullptr);
    connection = std::make_unique<KernelConnection>(accepted, std::move(handlers), maxLineBytes);
  }
  // The lines received, once `count` of them came.
  std::vector<std::string> waitForLines(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          received += peer.readAll();
          return static_cast<std::size_t>(received.count('\n')) >= count;
        },
        5000));
    std::vector<std::string> lines;
    for (const auto& line : received.split('\n'))
      if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
  }
};

// Lines sent at once and lines left for the next turn, written over several
// turns of the event loop: every line arrives, once, in the order written.
TEST(KernelConnection, LinesArriveInTheOrderWrittenWhicheverWayTheyLeave) {
  ConnectionPair pair;
  std::vector<std::string> written;
  const auto write = [&](bool now) {
    written.push_back("{\"n\":" + std::to_string(written.size()) + "}");
    EXPECT_TRUE(pair.connection->writeLine(written.back(), now));
  };
  // One turn: a line at once, a burst for the next turn, then a line "at once"
  // that must still follow the burst.
  write(true);
  for (int i = 0; i < 5; ++i) write(false);
  write(true);
  // Later turns, each starting while lines of the turn before may still wait.
  QMetaObject::invokeMethod(
      pair.connection.get(),
      [&] {
        write(true);
        write(false);
        write(true);
      },
      Qt::QueuedConnection);
  QMetaObject::invokeMethod(
      pair.connection.get(),
      [&] {
        for (int i = 0; i < 3; ++i) write(false);
        QMetaObject::invokeMethod(pair.connection.get(), [&] { write(true); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  const std::size_t total = 7 + 3 + 4;
  EXPECT_EQ(pair.waitForLines(total), written);
  EXPECT_EQ(written.size(), total);
}

// A configuration of many megabytes comes as one line. It is read over several
// turns of the event loop and decoded on a worker thread while the interface
// thread goes on; the lines after it are still handed on after it, and the end
// of the stream after all of them.
TEST(KernelConnection, ALongLineIsDecodedOnAWorkerAndKeepsItsPlace) {
  // The worker pool is held, so the long line cannot be decoded until released.
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int threads = pool.maxThreadCount();
  pool.setMaxThreadCount(1);
  QSemaphore started;
  QSemaphore release;
  pool.start([&] {
    started.release();
    release.acquire();
  });
  started.acquire();

  std::vector<std::string> order;
  KernelConnection::Handlers handlers;
  handlers.onResult = [&](ActionResult&& result) { order.push_back(result.id.value_or(QString()).toStdString()); };
  handlers.onEnded = [&] { order.push_back("end"); };
  ConnectionPair pair(std::move(handlers), std::size_t{64} << 20);
  // Longer than a turn's read too: the line is read over several turns.
  const std::string payload(
      std::max(KernelConnection::kWorkerLineBytes, static_cast<std::size_t>(KernelConnection::kReadPerTurn)) * 2 + 10, 'x');
  const auto line = [](const std::string& id, const std::string& data) {
    return R"({"method":"getConfig","data":")" + data + R"(","id":")" + id + R"(","code":0})" + "\n";
  };
  // Long lines held in pieces are checked with their decoding: one that is not
  // UTF-8 and one of blanks only give nothing, and keep no line behind them waiting.
  std::string broken = line("broken", payload);
  broken[broken.size() / 2] = '\xFF';
  const std::string blanks(payload.size(), ' ');
  pair.peer.write(QByteArray::fromStdString(line("long", payload) + broken + blanks + "\n" + line("short", "s") +
                                            line("other", "o")));
  pair.peer.disconnectFromHost();
  // Every byte is read once the connection has seen the end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pair.connection->isOpen(); }, 10000));
  EXPECT_TRUE(order.empty()) << order.front();

  release.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !order.empty() && order.back() == "end"; }, 10000));
  pool.waitForDone();
  pool.setMaxThreadCount(threads);
  EXPECT_EQ(order, (std::vector<std::string>{"long", "short", "other", "end"}));
}

// A burst of requests, the first of which leaves at once and the rest at the
// next turn: each gets its own result.
TEST(CoreService, ABurstOfRequestsIsAnsweredInFull) {
  TestBridge bridge;
  auto kernel = bridge.connectKernel();
  kernel->on("getTraffic", [](const Json& request) {
    return std::optional<std::pair<Json, int>>({request["data"], 0});
  });
  std::vector<QCoro::Task<std::optional<ActionResult>>> requests;
  for (int i = 0; i < 64; ++i) requests.push_back(bridge.service->invoke(ActionMethod::getTraffic, i, std::nullopt));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(wait(requests[static_cast<std::size_t>(i)])->data, i) << i;
  ASSERT_EQ(kernel->requests.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(kernel->requests[static_cast<std::size_t>(i)]["data"], i) << i;
  EXPECT_EQ(bridge.service->pendingCount(), 0u);
}

TEST(CoreService, MalformedLinesAreSkippedAndTheConnectionGoesOn) {
  TestBridge bridge(quickTimeouts(), 4096);
  EventRecorder listener;
  bridge.events.addListener(&listener);
  auto kernel = bridge.connectKernel();
  auto& service = *bridge.service;
  LogCapture log;

  auto pending = service.invoke(ActionMethod::getIsInit, nullptr, std::nullopt);
  ASSERT_TRUE(kernel->waitForRequests(1));
  const std::string bad[] = {
      "not json\n",
      R"({"method":"explode","data":1,"id":"x"})" "\n",
      R"({"method":"getIsInit","data":true})" "\n",                         // no id: matches nothing
      R"({"method":"getIsInit","data":true,"id":"unknown#1"})" "\n",       // no such request
      R"({"method":"message","data":"text","id":""})" "\n",                // event data not an object
      R"({"method":"message","data":{"type":"boom","data":1},"id":""})" "\n",
      "{\"method\":\"message\",\"data\":\"\xFF\"}\n",                      // not UTF-8
      std::string(10000, '[') + "\n",                                     // over the line cap
      R"({"method":"getIsInit","code":7,"id":)" + kernel->requests[0]["id"].dump() + "}\n",
  };
  for (const auto& line : bad) kernel->send(line);
  kernel->reply(kernel->requests[0], true);
  const auto result = wait(pending);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->data, true);
  EXPECT_TRUE(log.contains(QStringLiteral("Dropped a kernel line"), LogLevel::warning));

  // The same connection still carries requests, and no crash was raised.
  auto next = service.isInit();
  ASSERT_TRUE(kernel->waitForRequests(2));
  kernel->reply(kernel->requests[1], false);
  EXPECT_EQ(awaitTask(next), false);
  QTest::qWait(50);
  EXPECT_TRUE(listener.crashes.isEmpty());
  bridge.events.removeListener(&listener);
}

TEST(CoreService, EventsReachTheFanOut) {
  TestBridge bridge;
  EventRecorder listener;
  bridge.events.addListener(&listener);
  auto kernel = bridge.connectKernel();
  kernel->event("loaded", "provider-a");
  kernel->event("delay", {{"name", "p"}, {"url", "u"}, {"value", 12}});
  kernel->event("log", {{"LogLevel", "info"}, {"Payload", "hello"}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return listener.logs.size() == 1; }, 5000));
  EXPECT_EQ(listener.loaded, QStringList{"provider-a"});
  EXPECT_EQ(listener.delays, QStringList{"p"});
  EXPECT_EQ(bridge.service->pendingCount(), 0u);
  bridge.events.removeListener(&listener);
}

TEST(CoreService, ASilentKernelGivesNoValueAndTheEntryIsDropped) {
  TestBridge bridge;
  auto kernel = bridge.connectKernel();
  auto& service = *bridge.service;
  QElapsedTimer clock;
  clock.start();
  auto pending = service.invoke(ActionMethod::getTraffic, true, 200ms);
  EXPECT_FALSE(wait(pending).has_value());
  EXPECT_GE(clock.elapsed(), 190);
  // The entry stays for the grace period, then goes.
  EXPECT_EQ(service.pendingCount(), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.pendingCount() == 0; }, 2000));
  // A late result finds nothing and changes nothing.
  kernel->reply(kernel->requests[0], "late");
  QTest::qWait(50);
  EXPECT_EQ(service.pendingCount(), 0u);
}

TEST(CoreService, NoConnectionLogsAndSaysNoKernelRuns) {
  TestBridge bridge;
  LogCapture log;
  EXPECT_THROW(awaitTask(bridge.service->isInit()), CoreNotRunningError);
  EXPECT_TRUE(log.contains(QStringLiteral("[APP] Invoke pre getIsInit timeout TimeoutException after 0:00:00.300000"),
                           LogLevel::error));
}

TEST(CoreService, ShutdownCompletesPendingRequestsAndEndsTheConnection) {
  TestBridge bridge;
  EventRecorder listener;
  bridge.events.addListener(&listener);
  auto kernel = bridge.connectKernel();
  auto& service = *bridge.service;
  auto a = service.invoke(ActionMethod::getTraffic, true, 60s);
  auto b = service.invoke(ActionMethod::getProxies, nullptr, 60s);
  auto c = service.invoke(ActionMethod::getConnections, nullptr, 60s);
  ASSERT_TRUE(kernel->waitForRequests(3));

  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(awaitTask(service.shutdown()));
  EXPECT_FALSE(wait(a).has_value());
  EXPECT_FALSE(wait(b).has_value());
  EXPECT_FALSE(wait(c).has_value());
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_FALSE(service.isCompleted());
  EXPECT_EQ(bridge.helper.stops, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return listener.crashes == QStringList{"socket done"}; }, 5000));
  bridge.events.removeListener(&listener);
}

TEST(CoreService, AKernelThatHangsUpRaisesSocketDoneAndLaterRequestsEndAtOnce) {
  TestBridge bridge;
  EventRecorder listener;
  bridge.events.addListener(&listener);
  auto kernel = bridge.connectKernel();
  kernel->socket().disconnectFromHost();
  EXPECT_TRUE(QTest::qWaitFor([&] { return listener.crashes == QStringList{"socket done"}; }, 5000));

  // The dead connection cannot carry a request: it ends now, not at its limit.
  QElapsedTimer clock;
  clock.start();
  auto pending = bridge.service->invoke(ActionMethod::getTraffic, true, 60s);
  EXPECT_FALSE(wait(pending).has_value());
  EXPECT_LT(clock.elapsed(), 2000);
  bridge.events.removeListener(&listener);
}

TEST(CoreService, AResultWrittenJustBeforeTheKernelHangsUpCounts) {
  TestBridge bridge;
  EventRecorder listener;
  bridge.events.addListener(&listener);
  auto kernel = bridge.connectKernel();
  auto pending = bridge.service->invoke(ActionMethod::getIsInit, nullptr, 60s);
  ASSERT_TRUE(kernel->waitForRequests(1));
  // The last line has no line feed; the stream's end ends it.
  const Json result = {{"method", "getIsInit"}, {"data", true}, {"id", kernel->requests[0]["id"]}, {"code", 0}};
  kernel->send(result.dump());
  kernel->socket().disconnectFromHost();
  const auto reply = wait(pending);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->data, true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return listener.crashes == QStringList{"socket done"}; }, 5000));
  bridge.events.removeListener(&listener);
}

TEST(CoreService, ASecondConnectionDoesNotReplaceTheLiveOne) {
  TestBridge bridge;
  auto kernel = bridge.connectKernel();
  QSignalSpy refused(bridge.service.get(), &CoreService::connectionRefused);
  // A newcomer is turned away; the live connection stays.
  FakeKernel intruder(bridge.port());
  ASSERT_TRUE(intruder.waitConnected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 5000));
  EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("a kernel connection is already attached"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return intruder.socket().state() == QAbstractSocket::UnconnectedState; }, 5000));

  auto pending = bridge.service->isInit();
  ASSERT_TRUE(kernel->waitForRequests(1));
  kernel->reply(kernel->requests[0], true);
  EXPECT_EQ(awaitTask(pending), true);
}

TEST(CoreService, TheServerPortIsNotShared) {
  TestBridge bridge;
  const quint16 port = bridge.port();
  for (const auto mode : {QAbstractSocket::DefaultForPlatform, QAbstractSocket::ShareAddress,
                          QAbstractSocket::ReuseAddressHint}) {
    // Another server socket, and a socket that asks to share the address.
    QTcpServer other;
    EXPECT_FALSE(other.listen(QHostAddress(QHostAddress::LocalHost), port)) << mode;
    QTcpSocket binder;
    EXPECT_FALSE(binder.bind(QHostAddress(QHostAddress::LocalHost), port, mode)) << mode;
  }
}

// The parameters are encoded on a worker; a bridge destroyed meanwhile is not
// touched when the worker is done.
TEST(CoreService, ASetUpOutlivedByItsBridgeSaysNoKernelRuns) {
  TestBridge bridge;
  auto setup = bridge.service->setupConfig(SetupParams{});
  bridge.service.reset();
  EXPECT_THROW(awaitTask(setup), CoreNotRunningError);
}

// Requests that wait for a kernel connection end, saying that no kernel runs
// (never with a value), when the bridge goes away or is closed: nothing is
// left waiting for a connection that can no longer come. (The connection wait
// is far longer than the test.)
TEST(CoreService, ABridgeThatGoesAwayOrClosesEndsTheRequestsWaitingForAConnection) {
  for (const bool destroyed : {true, false}) {
    SCOPED_TRACE(destroyed ? "destroyed" : "closed");
    auto timeouts = quickTimeouts();
    timeouts.connectWait = std::chrono::minutes(10);
    TestBridge bridge(timeouts);
    bridge.port();
    int ended = 0;
    int notRunning = 0;
    const auto watch = [&](QCoro::Task<std::optional<bool>> request) -> QCoro::Task<> {
      try {
        co_await std::move(request);
      } catch (const CoreNotRunningError&) {
        ++notRunning;
      }
      ++ended;
    };
    for (int i = 0; i < 3; ++i) runDetached(watch(bridge.service->isInit()), QStringLiteral("request"));
    if (destroyed) {
      bridge.service.reset();
    } else {
      awaitTask(bridge.service->destroy());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended == 3; }, 30000)) << ended;
    EXPECT_EQ(notRunning, 3);
  }
}

// QCoro 0.8 delivers a signal that was queued just before a timed wait ended
// into the awaiter it has already destroyed. Here the connection's signal and
// the end of the wait fall due in one pass of the event loop.
TEST(CoreService, AConnectionSignalRightAtTheEndOfTheWaitIsHarmless) {
  TestBridge bridge;
  bridge.port();
  auto& service = *bridge.service;
  auto wait = service.waitForConnection(50ms);
  QTimer::singleShot(10ms, &service, [&service] { Q_EMIT service.connectionAttached(); });
  QThread::msleep(100);
  EXPECT_FALSE(awaitTask(wait)) << "no connection was attached";
  QTest::qWait(10);
}

// A kernel started by the helper service is accepted only within the start's
// limit, and only from the kernel program beside the client.
TEST(CoreService, AHelperStartedKernelIsCheckedLikeADirectOne) {
  {
    auto timeouts = quickTimeouts();
    timeouts.kernelConnect = 300ms;
    TestBridge bridge(timeouts);
    QSignalSpy refused(bridge.service.get(), &CoreService::connectionRefused);
    awaitTask(bridge.service->start());
    EXPECT_EQ(bridge.helper.starts, 1);
    // The limit passes: the helper's kernel is stopped and no longer awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.helper.stops == 1; }, 5000));
    FakeKernel late(bridge.port());
    ASSERT_TRUE(late.waitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 5000));
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("no kernel start is awaited"));
    EXPECT_FALSE(bridge.service->isCompleted());
  }
  {
    // The program beside the client is another file than the one connecting.
    TestBridge bridge(quickTimeouts(), 1 << 20, QStringLiteral("/bin/sleep"));
    QSignalSpy refused(bridge.service.get(), &CoreService::connectionRefused);
    awaitTask(bridge.service->start());
    FakeKernel impostor(bridge.port());
    ASSERT_TRUE(impostor.waitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 5000));
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("the peer is not the kernel program beside the client"));
    EXPECT_FALSE(bridge.service->isCompleted());
  }
}

TEST(CoreService, AConnectionIsRefusedWhenNoStartIsAwaited) {
  TestBridge bridge;
  QSignalSpy refused(bridge.service.get(), &CoreService::connectionRefused);
  FakeKernel stranger(bridge.port());
  ASSERT_TRUE(stranger.waitConnected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 5000));
  EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("no kernel start is awaited"));
  EXPECT_FALSE(bridge.service->isCompleted());
}

// ---- Direct starts ----

struct DirectBridge : TestBridge {
  explicit DirectBridge(QString program, CoreTimeouts timeouts = quickTimeouts())
      : TestBridge(timeouts, 1 << 20, std::move(program)) {
    helper.admin = false;
  }
};

QString startErrorOf(QCoro::Task<>& start) {
  try {
    awaitTask(start);
  } catch (const CoreStartError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

QString startError(CoreService& service) {
  auto start = service.start();
  return startErrorOf(start);
}

TEST(CoreService, AKernelThatCannotStartFailsTheStart) {
  DirectBridge bridge(QStringLiteral("/nonexistent/lumvikCore"));
  EXPECT_TRUE(startError(*bridge.service).startsWith(QStringLiteral("the kernel program ")));
  EXPECT_EQ(bridge.helper.starts, 0);
}

TEST(CoreService, AFailedHelperStartIsStoppedBeforeTheDirectStart) {
  DirectBridge bridge(QStringLiteral("/nonexistent/lumvikCore"));
  bridge.helper.admin = true;
  bridge.helper.startResult = false;
  EXPECT_TRUE(startError(*bridge.service).startsWith(QStringLiteral("the kernel program ")));
  EXPECT_EQ(bridge.helper.starts, 1);
  EXPECT_EQ(bridge.helper.stops, 1);
}

TEST(CoreService, AKernelThatExitsBeforeConnectingFailsTheStartAndItsErrorsAreLogged) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("lumvikCore"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\nprintf 'on stdout\\n'\nprintf 'cannot listen: %s\\n' \"$1\" >&2\nexit 3\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  DirectBridge bridge(script);
  LogCapture log;
  EXPECT_EQ(startError(*bridge.service), QStringLiteral("the kernel exited with code 3 before connecting"));
  const QString port = QString::number(bridge.port());
  EXPECT_TRUE(log.contains(QStringLiteral("[APP] cannot listen: ") + port + QLatin1Char('\n'), LogLevel::warning));
  EXPECT_FALSE(log.contains(QStringLiteral("on stdout")));
}

// Why a start failed, in the window's language: the program's path is all it
// quotes as it came.
TEST(CoreService, WhyAStartFailedIsInTheWindowsLanguage) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("lumvikCore"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\nexit 3\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString missing = QStringLiteral("/nonexistent/lumvikCore");
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    for (const QString& program : {missing, script}) {
      DirectBridge bridge(program);
      const QString error = startError(*bridge.service);
      EXPECT_FALSE(error.isEmpty());
      if (language.name == std::string("en")) continue;
      EXPECT_EQ(language_sight::englishWords(error, {program}), QStringList()) << error.toStdString();
    }
  }
}

TEST(CoreService, AShutdownDuringTheStartCancelsIt) {
  DirectBridge bridge(QStringLiteral("/bin/sleep"));
  bridge.helper.checkDelay = 200ms;
  auto start = bridge.service->start();
  awaitTask(bridge.service->shutdown());
  EXPECT_EQ(startErrorOf(start), QStringLiteral("the kernel start was cancelled by a shutdown"));
  // Nothing was started after the shutdown.
  EXPECT_EQ(bridge.service->kernelProcessId(), 0);
}

// A kernel that never connects and writes its process id to `pids` first.
QString silentKernel(const QTemporaryDir& dir, const char* extra = "") {
  const QString script = dir.filePath(QStringLiteral("lumvikCore"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(QByteArray("#!/bin/sh\n") + extra + "echo $$ >> '" + dir.filePath(QStringLiteral("pids")).toUtf8() +
             "'\nexec sleep 30\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return script;
}

QList<qint64> startedPids(const QTemporaryDir& dir) {
  QFile file(dir.filePath(QStringLiteral("pids")));
  QList<qint64> pids;
  if (!file.open(QIODevice::ReadOnly)) return pids;
  for (const auto& line : file.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) pids.append(line.trimmed().toLongLong());
  return pids;
}

bool processGone(qint64 pid) { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

// Two overlapping starts: the first one's time-out must neither stop what the
// second set up nor leave its own kernel running.
TEST(CoreService, OverlappingStartsRunOneAfterTheOther) {
  QTemporaryDir dir;
  auto timeouts = quickTimeouts();
  timeouts.kernelConnect = 700ms;
  DirectBridge bridge(silentKernel(dir), timeouts);
  auto first = bridge.service->start();
  auto second = bridge.service->start();
  EXPECT_EQ(startErrorOf(first), QStringLiteral("the kernel did not connect within 0.7\u00a0s"));
  // The second start had not begun when the first gave up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return startedPids(dir).size() == 1; }, 5000));
  EXPECT_EQ(startErrorOf(second), QStringLiteral("the kernel did not connect within 0.7\u00a0s"));
  const auto pids = startedPids(dir);
  ASSERT_EQ(pids.size(), 2);
  EXPECT_NE(pids[0], pids[1]);
  for (const auto pid : pids) EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(pid); }, 5000)) << pid;
}

// destroy() returns only once the kernel process has ended.
TEST(CoreService, DestroyWaitsForTheKernelToEnd) {
  QTemporaryDir dir;
  DirectBridge bridge(silentKernel(dir));
  auto start = bridge.service->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return startedPids(dir).size() == 1; }, 5000));
  const qint64 pid = startedPids(dir).at(0);
  awaitTask(bridge.service->destroy());
  EXPECT_TRUE(processGone(pid));
  EXPECT_EQ(startErrorOf(start), QStringLiteral("the kernel start was cancelled by a shutdown"));
}

TEST(CoreService, OnlyTheStartedKernelMayConnect) {
  // `sleep <port>` never connects: the start gives up after its limit and stops it.
  auto timeouts = quickTimeouts();
  timeouts.kernelConnect = 1500ms;
  DirectBridge bridge(QStringLiteral("/bin/sleep"), timeouts);
  QSignalSpy refused(bridge.service.get(), &CoreService::connectionRefused);
  auto start = bridge.service->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.service->kernelProcessId() > 0; }, 5000));
  const qint64 pid = bridge.service->kernelProcessId();

  // This test process is not the started kernel.
  FakeKernel impostor(bridge.port());
  ASSERT_TRUE(impostor.waitConnected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 5000));
  EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("the peer is not the kernel started by the client"));

  try {
    awaitTask(start);
    ADD_FAILURE() << "the start should fail";
  } catch (const CoreStartError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("the kernel did not connect within 1.5\u00a0s"));
  }
  EXPECT_EQ(bridge.service->kernelProcessId(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000));
}

}  // namespace
