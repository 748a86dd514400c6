#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "account/auth/auth_service.h"
#include "account/navigation/splash_gate.h"
#include "await_task.h"
#include "common/completer.h"

namespace {

using Screen = SplashGate::Screen;

// Scripted steps: what each load answers, and what was asked.
struct Script {
  bool config = true;
  bool configThrows = false;
  bool authThrows = false;
  bool storedLogin = false;
  std::optional<UpdateCheckResult> update;
  SessionCheck check = SessionCheck::valid;
  // When set, the login check waits for it.
  std::optional<Completer<SessionCheck>> lateCheck;
  bool importFails = false;

  int configLoads = 0;
  int authLoads = 0;
  int versionLoads = 0;
  int checks = 0;
  int logouts = 0;
  int imports = 0;
  QString checkedVersion;

  SplashGateSteps steps() {
    SplashGateSteps s;
    s.fetchConfig = [this]() -> QCoro::Task<bool> {
      ++configLoads;
      if (configThrows) throw std::runtime_error("storage broke");
      co_return config;
    };
    s.loadAuth = [this]() -> QCoro::Task<> {
      ++authLoads;
      if (authThrows) throw std::runtime_error("store broke");
      co_return;
    };
    s.loadVersion = [this]() -> QCoro::Task<QString> {
      ++versionLoads;
      co_return QStringLiteral("1.2.0");
    };
    s.checkForUpdate = [this](const QString& version) {
      checkedVersion = version;
      return update;
    };
    s.isLoggedIn = [this] { return storedLogin; };
    s.checkLogin = [this]() -> QCoro::Task<SessionCheck> {
      ++checks;
      if (lateCheck) co_return co_await lateCheck->future();
      co_return check;
    };
    s.logout = [this]() -> QCoro::Task<> {
      ++logouts;
      storedLogin = false;
      co_return;
    };
    s.importSubscription = [this]() -> QCoro::Task<bool> {
      ++imports;
      if (importFails) throw std::runtime_error("download broke");
      co_return true;
    };
    return s;
  }
};

UpdateCheckResult forcedUpdate() {
  UpdateCheckResult result;
  result.hasUpdate = true;
  result.forced = true;
  result.version = QStringLiteral("2.0.0");
  result.downloadUrl = QStringLiteral("https://example.com/setup.exe");
  return result;
}

// Lets detached steps (the background sync) run to their end.
void settle() { QTest::qWait(0); QCoreApplication::processEvents(); }

TEST(SplashGate, StartUpChoosesTheScreen) {
  struct Case {
    const char* name;
    std::function<void(Script&)> arrange;
    Screen screen;
    std::optional<QString> error;
  };
  auto notForced = forcedUpdate();
  notForced.forced = false;
  const std::vector<Case> cases{
      {"no configuration", [](Script& s) { s.config = false; }, Screen::error,
       QStringLiteral("无法加载应用配置，请检查网络连接")},
      {"no configuration even with a login", [](Script& s) { s.config = false; s.storedLogin = true; }, Screen::error,
       QStringLiteral("无法加载应用配置，请检查网络连接")},
      {"a load fails", [](Script& s) { s.authThrows = true; }, Screen::error, QStringLiteral("初始化失败: store broke")},
      {"the configuration load fails", [](Script& s) { s.configThrows = true; }, Screen::error,
       QStringLiteral("初始化失败: storage broke")},
      {"forced update beats a stored login", [](Script& s) { s.storedLogin = true; s.update = forcedUpdate(); },
       Screen::forceUpdate, std::nullopt},
      {"an update that is not forced", [notForced](Script& s) { s.update = notForced; }, Screen::login, std::nullopt},
      {"nobody logged in", [](Script&) {}, Screen::login, std::nullopt},
      {"stored login", [](Script& s) { s.storedLogin = true; }, Screen::home, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    c.arrange(script);
    SplashGate gate(script.steps());
    EXPECT_EQ(gate.screen(), Screen::loading);
    EXPECT_EQ(gate.loadingText(), QStringLiteral("正在初始化..."));
    awaitTask(gate.initApp());
    EXPECT_EQ(gate.screen(), c.screen);
    EXPECT_EQ(gate.errorMessage(), c.error);
    EXPECT_EQ(script.configLoads, 1);
    EXPECT_EQ(script.authLoads, 1);
    EXPECT_EQ(script.versionLoads, 1);
    settle();
  }
}

TEST(SplashGate, ForcedUpdateKeepsTheResultAndCheckedTheRunningVersion) {
  Script script;
  script.update = forcedUpdate();
  SplashGate gate(script.steps());
  awaitTask(gate.initApp());
  ASSERT_TRUE(gate.updateResult());
  EXPECT_EQ(gate.updateResult()->version, QStringLiteral("2.0.0"));
  EXPECT_EQ(script.checkedVersion, QStringLiteral("1.2.0"));
  // There is no way past it: a login changes nothing on screen.
  awaitTask(gate.handleLoginSuccess());
  EXPECT_EQ(gate.screen(), Screen::forceUpdate);
}

TEST(SplashGate, RetryRepeatsAllThreeLoads) {
  Script script;
  script.config = false;
  SplashGate gate(script.steps());
  awaitTask(gate.initApp());
  ASSERT_EQ(gate.screen(), Screen::error);
  script.config = true;
  gate.retry();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.screen() != Screen::loading; }, 5000));
  EXPECT_EQ(gate.screen(), Screen::login);
  EXPECT_FALSE(gate.errorMessage());
  EXPECT_EQ(script.configLoads, 2);
  EXPECT_EQ(script.authLoads, 2);
  EXPECT_EQ(script.versionLoads, 2);
}

TEST(SplashGate, LoginSuccessSyncsThenShowsHomeEvenWhenTheImportFails) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    Script script;
    script.importFails = fails;
    SplashGate gate(script.steps());
    awaitTask(gate.initApp());
    ASSERT_EQ(gate.screen(), Screen::login);
    std::vector<std::pair<Screen, QString>> seen;
    QObject::connect(&gate, &SplashGate::changed, [&] { seen.emplace_back(gate.screen(), gate.loadingText()); });
    awaitTask(gate.handleLoginSuccess());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().first, Screen::loading);
    EXPECT_EQ(seen.front().second, QStringLiteral("正在同步订阅..."));
    EXPECT_EQ(gate.screen(), Screen::home);
    EXPECT_EQ(script.imports, 1);
  }
}

TEST(SplashGate, BackgroundSyncDropsOnlyARefusedLogin) {
  struct Case {
    SessionCheck check;
    Screen screen;
    int logouts;
    int imports;
  };
  for (const auto& c : {Case{SessionCheck::valid, Screen::home, 0, 1}, Case{SessionCheck::refused, Screen::login, 1, 0},
                        // A transport failure, a time-out or a 5xx keeps the login.
                        Case{SessionCheck::unknown, Screen::home, 0, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.check));
    Script script;
    script.storedLogin = true;
    script.check = c.check;
    SplashGate gate(script.steps());
    std::vector<Screen> shown;
    QObject::connect(&gate, &SplashGate::changed, [&] {
      if (shown.empty() || shown.back() != gate.screen()) shown.push_back(gate.screen());
    });
    awaitTask(gate.initApp());
    // The stored login is trusted at once: the home page shows first.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1], Screen::home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.checks == 1 && (script.imports + script.logouts) > 0; }, 5000));
    settle();
    EXPECT_EQ(gate.screen(), c.screen);
    EXPECT_EQ(script.logouts, c.logouts);
    EXPECT_EQ(script.imports, c.imports);
    // The login page says why it shows after a refusal.
    EXPECT_EQ(gate.sessionExpired(), c.check == SessionCheck::refused);
  }
}

TEST(SplashGate, ALateRefusalLeavesANewerLoginAlone) {
  Script script;
  script.storedLogin = true;
  script.lateCheck.emplace();
  SplashGate gate(script.steps());
  awaitTask(gate.initApp());
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.checks == 1; }, 5000));
  // The user logs out and in again while the check of the old login is under way.
  gate.logout();
  EXPECT_EQ(gate.screen(), Screen::login);
  awaitTask(gate.handleLoginSuccess());
  ASSERT_EQ(gate.screen(), Screen::home);
  script.lateCheck->complete(SessionCheck::refused);
  settle();
  EXPECT_EQ(gate.screen(), Screen::home);
  EXPECT_EQ(script.logouts, 0);
}

TEST(SplashGate, LogoutShowsTheLoginPage) {
  Script script;
  SplashGate gate(script.steps());
  awaitTask(gate.initApp());
  awaitTask(gate.handleLoginSuccess());
  ASSERT_EQ(gate.screen(), Screen::home);
  gate.logout();
  EXPECT_EQ(gate.screen(), Screen::login);
}

// A session forgotten outside the gate (Clear Data of the developer page, a
// refusal) takes the window from the home to the sign-in page; the home left
// up would call the panel without a session.
TEST(SplashGate, ASessionForgottenElsewhereShowsTheLoginPage) {
  Script script;
  SplashGate gate(script.steps());
  awaitTask(gate.initApp());
  ASSERT_EQ(gate.screen(), Screen::login);
  // What the session store tells once it has forgotten the session.
  Q_EMIT AuthService::events().loggedOut();
  EXPECT_EQ(gate.screen(), Screen::login) << "nothing to end without a login";
  awaitTask(gate.handleLoginSuccess());
  ASSERT_EQ(gate.screen(), Screen::home);
  Q_EMIT AuthService::events().loggedOut();
  EXPECT_EQ(gate.screen(), Screen::login);
}

// A refusal of the session while the home shows (any page's call) takes the
// window to the login page, which says the login expired; a logout the user
// asked for, or Clear Data, says nothing; a login clears the notice. A refusal
// during the import after a login leaves the login page up.
TEST(SplashGate, ARefusedSessionEndsOnALoginPageThatSaysSo) {
  Script script;
  SplashGate gate(script.steps());
  awaitTask(gate.initApp());
  awaitTask(gate.handleLoginSuccess());
  ASSERT_EQ(gate.screen(), Screen::home);
  // What the session store tells when the panel refused the session.
  Q_EMIT AuthService::events().sessionExpired();
  Q_EMIT AuthService::events().loggedOut();
  EXPECT_EQ(gate.screen(), Screen::login);
  EXPECT_TRUE(gate.sessionExpired());
  EXPECT_EQ(QString::fromUtf8(SplashGate::kSessionExpired), QStringLiteral("登录已失效，请重新登录"));

  awaitTask(gate.handleLoginSuccess());
  ASSERT_EQ(gate.screen(), Screen::home);
  EXPECT_FALSE(gate.sessionExpired());
  Q_EMIT AuthService::events().loggedOut();
  EXPECT_EQ(gate.screen(), Screen::login);
  EXPECT_FALSE(gate.sessionExpired()) << "a logout the user asked for needs no notice";

  Completer<bool> importing;
  SplashGateSteps steps = script.steps();
  steps.importSubscription = [&]() -> QCoro::Task<bool> { co_return co_await importing.future(); };
  SplashGate syncing(steps);
  awaitTask(syncing.initApp());
  auto login = syncing.handleLoginSuccess();
  ASSERT_EQ(syncing.screen(), Screen::loading);
  Q_EMIT AuthService::events().sessionExpired();
  Q_EMIT AuthService::events().loggedOut();
  importing.complete(true);
  awaitTask(login);
  EXPECT_EQ(syncing.screen(), Screen::login);
  EXPECT_TRUE(syncing.sessionExpired());
}

}  // namespace
