/*
 * Drives the splash gate together with the login, registration and reset forms, and checks which
 * screen the gate ends on. The forms receive their steps and callbacks from the test, and the
 * login and registration forms hand success to the gate through handleLoginSuccess. Work that
 * returns a task is run to its end with awaitTask, while effects that arrive later are polled with
 * qWaitFor. Tests that sign in or submit a form before a gate has started fetch the app
 * configuration themselves first.
 */
#include <QTest>

#include "account/api/subscription_service.h"
#include "account/navigation/splash_gate.h"
#include "account_widgets/auth_forms.h"
#include "accel_e2e/flow_fixture.h"
#include "providers/computed_cells.h"

namespace {

using accel_e2e::AccelFlow;
using Screen = SplashGate::Screen;

// The gate, the login form and the home's state against the stand-in panel and
// kernel, without their widgets.
TEST_F(AccelFlow, LoginImportsTheSubscriptionAndThePowerButtonStartsTheProxy) {
  SplashGate gate;
  awaitTask(gate.initApp());
  ASSERT_EQ(gate.screen(), Screen::login) << gate.errorMessage().value_or(QString()).toStdString();

  // The screen and the profiles are read straight after handleLogin, with no further wait, so the
  // gate's switch to home and the import must both be finished when that task ends.
  LoginForm form(AuthFormSteps::defaults(), [&gate] { return gate.handleLoginSuccess(); });
  form.setEmail(QStringLiteral("demo@lumvik.test"));
  form.setPassword(QStringLiteral("demo12345"));
  awaitTask(form.handleLogin());
  EXPECT_FALSE(form.error()) << form.error().value_or(QString()).toStdString();
  ASSERT_EQ(gate.screen(), Screen::home);
  const auto profiles = globalState().config.profiles;
  // A fatal check, because the lines below index the first profile.
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_TRUE(profiles[0].url.startsWith(panel_->base()));
  EXPECT_EQ(globalState().config.currentProfileId, profiles[0].id);

  AccelHomeModel home(AccelHomeSteps::defaults());
  awaitTask(home.loadUserData());
  ASSERT_TRUE(home.hasValidPlan());
  // The argument is the running state before the tap: false asks for a start, true further down
  // for a stop. Nothing is awaited here, so the start flag and the system proxy are polled until
  // both have changed.
  home.handlePowerTap(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cells::read(isStartProvider()) && systemProxy.has_value(); }, 20000));
  home.handlePowerTap(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cells::read(isStartProvider()) && !systemProxy; }, 20000));
}

// Both halves start from a saved session, so initApp reaches home without a form. What differs is
// whether the panel then accepts that session.
TEST_F(AccelFlow, AStoredSessionGoesStraightHomeAndARefusedOneBackToLogin) {
  awaitTask(AppConfigService::fetchConfig());
  awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")));
  ASSERT_TRUE(AuthService::isLoggedIn());
  {
    SplashGate gate;
    awaitTask(gate.initApp());
    EXPECT_EQ(gate.screen(), Screen::home);
    // Lets the background import finish before the gate goes out of scope and the session is
    // replaced below.
    ASSERT_TRUE(QTest::qWaitFor([] { return !SubscriptionService::instance().isImporting(); }, 20000));
  }
  // A session the panel does not know: home at first, then the login page.
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer stale"), QStringLiteral("stale")));
  SplashGate gate;
  std::vector<Screen> shown;
  // Connected before initApp so that the loading screen is caught too. The signal may fire without
  // a change of screen, so repeats are dropped: loading, loading, home is kept as loading, home.
  QObject::connect(&gate, &SplashGate::changed, [&] {
    if (shown.empty() || shown.back() != gate.screen()) shown.push_back(gate.screen());
  });
  awaitTask(gate.initApp());
  // The refusal comes after home is already showing, so the end of initApp is not yet the final
  // screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.screen() == Screen::login; }, 20000));
  EXPECT_EQ(shown, (std::vector<Screen>{Screen::loading, Screen::home, Screen::login}));
  EXPECT_FALSE(AuthService::isLoggedIn());
}

TEST_F(AccelFlow, AnUnreachablePanelShowsTheErrorScreenUntilARetryReachesIt) {
  // The working addresses are kept aside, because the same gate must reach the panel once they are
  // put back.
  const auto storage = accelSettings().storageUrls;
  accelSettings().storageUrls = {QStringLiteral("http://127.0.0.1:9/web-config_tg.json")};
  SplashGate gate;
  awaitTask(gate.initApp());
  ASSERT_EQ(gate.screen(), Screen::error);
  EXPECT_EQ(gate.errorMessage(), QStringLiteral("无法加载应用配置，请检查网络连接"));
  accelSettings().storageUrls = storage;
  gate.retry();
  // This condition also holds on the error screen, so the test relies on retry() having moved to
  // loading by the time it returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.screen() != Screen::loading; }, 20000));
  EXPECT_EQ(gate.screen(), Screen::login);
}

TEST_F(AccelFlow, ARegistrationWithACodeAndAnInvitationGoesHome) {
  SplashGate gate;
  awaitTask(gate.initApp());
  ASSERT_EQ(gate.screen(), Screen::login);
  std::vector<QString> sent;
  auto steps = AuthFormSteps::defaults();
  // Only the notice is replaced, by one that records its text; the other steps stay the defaults
  // and talk to the panel.
  steps.showSent = [&](const QString& text) { sent.push_back(text); };
  bool closed = false;
  RegisterForm form(steps, [&gate] { return gate.handleLoginSuccess(); }, [&] { closed = true; });
  // The site configuration decides whether a code by mail is required, so it is loaded before
  // emailVerify() is read.
  awaitTask(form.loadSiteConfig());
  ASSERT_TRUE(form.emailVerify());
  // The address has a space on either side, so the code request and the registration must both
  // cope with untrimmed input.
  form.setEmail(QStringLiteral(" newcomer@lumvik.test "));
  awaitTask(form.sendEmailCode());
  ASSERT_EQ(sent.size(), 1u) << form.error().value_or(QString()).toStdString();
  // An accepted request starts the countdown at 60; a failed one leaves it at 0, as the last test
  // checks.
  EXPECT_EQ(form.countdown(), 60);
  form.setCode(QStringLiteral("123456"));
  form.setPassword(QStringLiteral("newcomer-pass"));
  form.setConfirmation(QStringLiteral("newcomer-pass"));
  form.setInvite(QStringLiteral("DEMOINV1"));
  awaitTask(form.handleRegister());
  EXPECT_FALSE(form.error()) << form.error().value_or(QString()).toStdString();
  // Success has two effects: the form asks to be closed and the gate goes home.
  EXPECT_TRUE(closed);
  EXPECT_EQ(gate.screen(), Screen::home);
  EXPECT_TRUE(AuthService::isLoggedIn());
}

TEST_F(AccelFlow, AResetPasswordSignsInWithTheNewOneOnly) {
  awaitTask(AppConfigService::fetchConfig());
  bool closed = false;
  ResetForm reset(AuthFormSteps::defaults(), [&] { closed = true; });
  reset.loadRecaptchaConfig();
  reset.setEmail(QStringLiteral("demo@lumvik.test"));
  reset.setCode(QStringLiteral("123456"));
  reset.setPassword(QStringLiteral("another-pass"));
  reset.setConfirmation(QStringLiteral("another-pass"));
  awaitTask(reset.handleResetPassword());
  EXPECT_EQ(reset.success(), QString::fromUtf8(ResetForm::kSucceeded)) << reset.error().value_or(QString()).toStdString();
  // The success message is there when the task ends, but closing may follow later, so it is polled
  // for up to 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));

  SplashGate gate;
  awaitTask(gate.initApp());
  LoginForm login(AuthFormSteps::defaults(), [&gate] { return gate.handleLoginSuccess(); });
  login.setEmail(QStringLiteral("demo@lumvik.test"));
  login.setPassword(QStringLiteral("demo12345"));
  awaitTask(login.handleLogin());
  EXPECT_TRUE(login.error());
  EXPECT_EQ(gate.screen(), Screen::login);
  // The same form is used again, so the second attempt must also clear the error left by the
  // first.
  login.setPassword(QStringLiteral("another-pass"));
  awaitTask(login.handleLogin());
  EXPECT_FALSE(login.error()) << login.error().value_or(QString()).toStdString();
  EXPECT_EQ(gate.screen(), Screen::home);
}

TEST_F(AccelFlow, AVersionBelowTheSupportedOneIsBlockedEvenWhenSignedIn) {
  awaitTask(AppConfigService::fetchConfig());
  awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")));
  // Set before initApp, which compares it with the supported version. The session is already
  // valid, so without the block this gate would go home.
  QCoreApplication::setApplicationVersion(QStringLiteral("0.0.0"));
  SplashGate gate;
  awaitTask(gate.initApp());
  EXPECT_EQ(gate.screen(), Screen::forceUpdate);
  // A fatal check, because the next line dereferences the result.
  ASSERT_TRUE(gate.updateResult());
  EXPECT_EQ(gate.updateResult()->version, QStringLiteral("0.1.0"));
}

}  // namespace

namespace {

// The sign-in forms against a panel that answers an HTML page with 200, or a
// session of the wrong type: each is a failure the form shows, never a success.
TEST_F(AccelFlow, WrongAnswersToTheSignInFormsAreFailures) {
  awaitTask(AppConfigService::fetchConfig());

  // The code request and the reset: "请求失败", no countdown, no green banner.
  answerWith("/passport/comm/sendEmailVerify", htmlPage());
  answerWith("/passport/auth/forget", htmlPage());
  bool closed = false;
  std::vector<QString> sent;
  auto steps = AuthFormSteps::defaults();
  // Collects notices so that their absence can be checked: a 200 status alone must not count as a
  // code sent.
  steps.showSent = [&](const QString& text) { sent.push_back(text); };
  ResetForm reset(steps, [&] { closed = true; });
  reset.setEmail(QStringLiteral("demo@lumvik.test"));
  awaitTask(reset.sendEmailCode());
  EXPECT_EQ(reset.error(), QStringLiteral("请求失败"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(reset.countdown(), 0);
  reset.setCode(QStringLiteral("123456"));
  reset.setPassword(QStringLiteral("another-pass"));
  reset.setConfirmation(QStringLiteral("another-pass"));
  awaitTask(reset.handleResetPassword());
  EXPECT_EQ(reset.error(), QStringLiteral("请求失败"));
  EXPECT_FALSE(reset.success());
  // The form must be free again after a failure, or the user could not try once more.
  EXPECT_FALSE(reset.busy());
  EXPECT_FALSE(closed);

  // A session that is no non-empty text signs nobody in; the old password still works.
  SplashGate gate;
  awaitTask(gate.initApp());
  ASSERT_EQ(gate.screen(), Screen::login);
  LoginForm login(AuthFormSteps::defaults(), [&gate] { return gate.handleLoginSuccess(); });
  login.setEmail(QStringLiteral("demo@lumvik.test"));
  login.setPassword(QStringLiteral("demo12345"));
  // The cases are a boolean, a number, a nested value and an empty text. Each pass replaces the
  // previous login answer and reuses the form, and the dump in the messages tells which case
  // failed.
  for (const Json& session : {Json(true), Json(12), Json{{"token", "Bearer x"}}, Json("")}) {
    answerWith("/passport/auth/login", envelope(Json{{"token", "t"}, {"auth_data", session}}));
    awaitTask(login.handleLogin());
    EXPECT_EQ(login.error(), QStringLiteral("登录失败：服务器未返回登录凭据")) << session.dump();
    EXPECT_EQ(gate.screen(), Screen::login) << session.dump();
    EXPECT_FALSE(AuthService::isLoggedIn()) << session.dump();
  }
  // Called without a body, this lifts the replacement so that the panel answers the login itself
  // again.
  answerWith("/passport/auth/login");
  awaitTask(login.handleLogin());
  EXPECT_FALSE(login.error()) << login.error().value_or(QString()).toStdString();
  EXPECT_EQ(gate.screen(), Screen::home);
}

}  // namespace
