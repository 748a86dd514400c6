/*
 * Runs the full logout against a started controller and checks what is left in memory, on disk, in
 * the stored settings and in the printed log. The first case uses the default options; the other
 * two replace the stop, or the stop and the save, through the options and put the logout's time
 * limits on the fixture's manual clock. Each case starts the controller before it captures the
 * log, so the captured lines hold only what was printed after the start.
 */
#include "controller_ops/ops_fixture.h"

#include "common/completer.h"
#include "controller/logout.h"

namespace {

using namespace std::chrono_literals;


TEST_F(OpsE2E, LogoutDeletesEveryProfileFileProviderFolderAndConfigYamlAndSavesNoProfiles) {
  start();
  capturePrint();
  ASSERT_TRUE(globalState().isStart());
  ASSERT_TRUE(QFileInfo::exists(appPath().configFilePath()));
  const QString providers = appPath().getProvidersDirPath(QStringLiteral("p1"));
  // The subfolder makes the provider folder non-empty, so a delete that can only remove empty
  // folders would leave it behind.
  ASSERT_TRUE(QDir().mkpath(providers + QStringLiteral("/rules")));
  // A file beside the profiles that no profile owns stays.
  QFile other(appPath().profilesPath() + QStringLiteral("/other.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();

  LogoutOperation logout(*controller_, {});
  auto run = logout.handleFullLogout();
  awaitTask(run);

  EXPECT_FALSE(globalState().isStart());
  EXPECT_EQ(globalState().appState.runTime, std::nullopt);
  EXPECT_EQ(globalState().appState.totalTraffic.up, 0);
  EXPECT_TRUE(profilesProvider().value().empty());
  EXPECT_EQ(currentProfileIdProvider().value(), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p1"))));
  EXPECT_FALSE(QFileInfo::exists(providers));
  EXPECT_FALSE(QFileInfo::exists(appPath().configFilePath()));
  EXPECT_TRUE(QFileInfo::exists(other.fileName()));
  const auto saved = store_->getConfig();
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->profiles.empty());
  EXPECT_EQ(saved->currentProfileId, std::nullopt);
  EXPECT_TRUE(printedLine(QStringLiteral("[Logout] 退出登录完成")));
  // Without a level, printedLine accepts a line of any level, so a step that reported a failure
  // even as plain information is found here.
  EXPECT_FALSE(printedLine(QStringLiteral("失败")));

  // The new log list keeps the newest 500 lines.
  for (int i = 0; i < 600; ++i) logsProvider().addLog(Log{LogLevel::info, QString::number(i), Log::timeNow()});
  // Adding 0 to 599 pushes out 0 to 99 and anything older, which leaves 500 entries with 599 at
  // the back.
  const auto logs = globalState().appState.logs.list();
  ASSERT_EQ(logs.size(), 500U);
  EXPECT_EQ(logs.back().payload, QStringLiteral("599"));
}

TEST_F(OpsE2E, LogoutGoesOnWhenTheStopAndTheSaveHangAndLogsEachTimeOut) {
  start();
  capturePrint();
  Completer<bool> stopEnds;
  Completer<bool> saveEnds;
  LogoutOperation::Options options;
  options.timers = &clock;
  options.stop = [stopEnds]() -> QCoro::Task<> { co_await stopEnds.future(); };
  options.save = [saveEnds]() -> QCoro::Task<> { co_await saveEnds.future(); };
  LogoutOperation logout(*controller_, options);
  auto run = logout.handleFullLogout();
  QCoreApplication::processEvents();
  EXPECT_FALSE(printedLine(QStringLiteral("[Logout] 停止连接超时"), LogLevel::warning));
  // The line must be absent at 2999 ms and may appear only with the next millisecond, which pins
  // the limit of the stop at 3000 ms.
  advance(2999ms);
  EXPECT_FALSE(printedLine(QStringLiteral("[Logout] 停止连接超时"), LogLevel::warning));
  advance(1ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return profilesProvider().value().empty(); }, 5000));
  EXPECT_TRUE(printedLine(QStringLiteral("[Logout] 停止连接超时"), LogLevel::warning));
  // The clock may move again only once the save has begun. The manual clock never moves by itself,
  // so time advanced before the save's limit is armed would not count towards it, and awaitTask
  // below would wait in vain.
  ASSERT_TRUE(QTest::qWaitFor([&] { return printedLine(QStringLiteral("[Logout] 保存配置")); }, 5000));
  advance(2000ms);
  awaitTask(run);
  EXPECT_TRUE(printedLine(QStringLiteral("[Logout] 保存配置超时"), LogLevel::warning));
  EXPECT_TRUE(printedLine(QStringLiteral("[Logout] 退出登录完成")));
  // The stop and the save end later without effect.
  stopEnds.complete(true);
  saveEnds.complete(true);
  QCoreApplication::processEvents();
}

TEST_F(OpsE2E, AFailingStopIsLoggedAndTheLogoutCompletes) {
  start();
  capturePrint();
  LogoutOperation::Options options;
  options.timers = &clock;
  // The co_return is never reached but makes the lambda a coroutine. The exception is therefore
  // kept in the task and comes out where the logout awaits it, as it would from a real stop.
  options.stop = []() -> QCoro::Task<> {
    throw std::runtime_error("kernel gone");
    co_return;
  };
  LogoutOperation logout(*controller_, options);
  awaitTask(logout.handleFullLogout());
  EXPECT_TRUE(printedLine(QStringLiteral("[Logout] 停止连接失败: kernel gone"), LogLevel::warning));
  EXPECT_TRUE(printedLine(QStringLiteral("[Logout] 退出登录完成")));
  EXPECT_TRUE(profilesProvider().value().empty());
}

}  // namespace
