/*
 * Drives the login, registration and password-reset forms against a scripted backend and checks
 * what they send, show and close, without network, browser or real clock. Panel supplies the
 * callbacks the forms are built with: a request is recorded first, then answered from the current
 * reply or with an exception, so tests can assert on both the arguments and the resulting banner.
 * Tests set up the Panel, build a form, run its coroutines through awaitTask and then read the
 * form's state and the Panel's records. Site settings must be in place before the form loads its
 * configuration, and the Panel must outlive the form because the callbacks point back into it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include "account_widgets/auth_forms.h"
#include "await_task.h"
#include "common/one_shot_timers.h"

namespace {

// Leaving out the message is meaningful: a failed reply without one makes the forms fall back to
// their own text, while a failed reply with one has that text shown as is.
ApiResponse answer(bool success, std::optional<QString> message = std::nullopt) {
  ApiResponse response;
  response.success = success;
  response.statusCode = success ? 200 : 422;
  response.message = std::move(message);
  return response;
}

// Scripted panel and dialogs, recording what the forms asked for.
struct Panel {
  struct Code {
    QString email;
    std::optional<QString> recaptcha;
    bool forget;
  };
  struct Registration {
    QString email, password;
    std::optional<QString> code;
    QString invite;
    std::optional<QString> recaptcha;
  };

  // Read when a request is answered, not when the form is built, so a test may swap it between two
  // submissions of the same form. Login, registration, code and reset requests share it.
  ApiResponse reply = answer(true);
  // Takes precedence over reply: while set, even a successful reply is never delivered.
  bool throws = false;
  SiteSettings settings;
  // Used up from the front, one per verify call. An empty list answers as a cancelled
  // verification, so tests of cancelling script nothing.
  std::vector<RecaptchaResult> verifications;  // answered in turn
  int verifyCalls = 0;

  std::vector<std::pair<QString, QString>> logins;
  std::vector<Code> codes;
  std::vector<Registration> registrations;
  std::vector<std::tuple<QString, QString, QString>> resets;
  std::vector<QString> sentBars;
  int successCalls = 0;
  int closes = 0;
  // Time moves only through advance(), which lets countdowns and delayed closing be tested without
  // waiting.
  ManualTimers timers;

  // The co_return makes this a coroutine, so the exception is stored in the task and reaches the
  // form where it awaits the reply, not while it calls the step.
  QCoro::Task<ApiResponse> respond() {
    if (throws) throw std::runtime_error("socket closed");
    co_return reply;
  }

  // The callbacks capture this and the timers are passed by address, so the Panel must neither
  // move nor be destroyed while a form built from it is in use. Each request callback records its
  // arguments before calling respond(), so rejected and throwing requests are counted too.
  AuthFormSteps steps() {
    AuthFormSteps s;
    s.login = [this](QString email, QString password) {
      logins.emplace_back(email, password);
      return respond();
    };
    s.registerAccount = [this](QString email, QString password, std::optional<QString> code, QString invite,
                               std::optional<QString> recaptcha) {
      registrations.push_back({email, password, code, invite, recaptcha});
      return respond();
    };
    s.sendEmailVerify = [this](QString email, std::optional<QString> recaptcha, bool forget) {
      codes.push_back({email, recaptcha, forget});
      return respond();
    };
    s.resetPassword = [this](QString email, QString code, QString password) {
      resets.emplace_back(email, code, password);
      return respond();
    };
    // Reports success without touching anything; the values a form sees come from siteSettings,
    // which copies the Panel's settings at the time of the call.
    s.fetchSiteConfig = []() -> QCoro::Task<bool> { co_return true; };
    s.siteSettings = [this] { return settings; };
    s.verify = [this](QString) -> QCoro::Task<RecaptchaResult> {
      ++verifyCalls;
      // The result is taken as a value because the erase below would leave a reference to the
      // front element dangling.
      auto result = verifications.empty() ? RecaptchaResult::cancelled() : verifications.front();
      if (!verifications.empty()) verifications.erase(verifications.begin());
      co_return result;
    };
    s.showSent = [this](const QString& text) { sentBars.push_back(text); };
    s.timers = &timers;
    return s;
  }

  std::function<QCoro::Task<>()> onSuccess() {
    return [this]() -> QCoro::Task<> {
      ++successCalls;
      co_return;
    };
  }
};

// Both fields are reported in one pass rather than stopping at the first. In the second round "@"
// is enough to clear the email error, while the seven-character password falls one short of the
// minimum of eight.
TEST(LoginForm, ChecksEveryFieldAndSendsNothingWhileOneFails) {
  Panel panel;
  LoginForm form(panel.steps(), panel.onSuccess());
  awaitTask(form.handleLogin());
  EXPECT_EQ(form.errors().email, QStringLiteral("请输入邮箱"));
  EXPECT_EQ(form.errors().password, QStringLiteral("请输入密码"));
  form.setEmail(QStringLiteral("@"));
  form.setPassword(QStringLiteral("1234567"));
  awaitTask(form.handleLogin());
  EXPECT_FALSE(form.errors().email);
  EXPECT_EQ(form.errors().password, QStringLiteral("密码至少8位"));
  EXPECT_TRUE(panel.logins.empty());
}

// Only the email is trimmed. Spaces can be part of a password, so stripping them would send
// something other than what the user typed.
TEST(LoginForm, SendsTheTrimmedEmailAndThePasswordAsTyped) {
  Panel panel;
  LoginForm form(panel.steps(), panel.onSuccess());
  form.setEmail(QStringLiteral("  demo@lumvik.test "));
  form.setPassword(QStringLiteral(" demo12345 "));
  awaitTask(form.handleLogin());
  ASSERT_EQ(panel.logins.size(), 1u);
  EXPECT_EQ(panel.logins[0].first, QStringLiteral("demo@lumvik.test"));
  EXPECT_EQ(panel.logins[0].second, QStringLiteral(" demo12345 "));
  EXPECT_EQ(panel.successCalls, 1);
  EXPECT_FALSE(form.busy());
  EXPECT_FALSE(form.error());
}

TEST(LoginForm, FailuresEndInTheBannerWhichTypingRemoves) {
  struct Case {
    ApiResponse reply;
    bool throws;
    QString banner;
  };
  // The three rows cover a message from the server, the fallback when there is none, and an
  // exception whose what() text follows a prefix. The last row pairs a successful reply with
  // throws, which shows that the exception wins.
  for (const auto& c : {Case{answer(false, QStringLiteral("邮箱或密码错误")), false, QStringLiteral("邮箱或密码错误")},
                        Case{answer(false), false, QStringLiteral("登录失败，请重试")},
                        Case{answer(true), true, QStringLiteral("登录出错: socket closed")}}) {
    SCOPED_TRACE(c.banner.toStdString());
    Panel panel;
    panel.reply = c.reply;
    panel.throws = c.throws;
    LoginForm form(panel.steps(), panel.onSuccess());
    form.setEmail(QStringLiteral("a@b.c"));
    form.setPassword(QStringLiteral("12345678"));
    awaitTask(form.handleLogin());
    EXPECT_EQ(form.error(), c.banner);
    EXPECT_FALSE(form.busy());
    EXPECT_EQ(panel.successCalls, 0);
    // An edit to one field is enough to clear the banner; no new submission is needed.
    form.setPassword(QStringLiteral("123456789"));
    EXPECT_FALSE(form.error());
  }
}

// Builds registration forms whose site configuration is already loaded. The Panel is a fixture
// member, so it outlives the form that a test body holds.
class RegisterFormTest : public ::testing::Test {
 protected:
  std::unique_ptr<RegisterForm> make() { return make(panel); }
  // Takes the Panel as an argument so that a test looping over cases can use a fresh one each
  // time. The configuration is loaded before returning, so settings have to be assigned before
  // this call.
  static std::unique_ptr<RegisterForm> make(Panel& panel) {
    auto form = std::make_unique<RegisterForm>(panel.steps(), panel.onSuccess(), [&panel] { ++panel.closes; });
    awaitTask(form->loadSiteConfig());
    return form;
  }
  // The email and code carry surrounding spaces on purpose, so that tests comparing the sent
  // values also prove the trimming. The two passwords match, and a test wanting a mismatch
  // overrides one afterwards.
  static void fill(RegisterForm& form) {
    form.setEmail(QStringLiteral(" new@lumvik.test "));
    form.setCode(QStringLiteral(" 123456 "));
    form.setPassword(QStringLiteral("password1"));
    form.setConfirmation(QStringLiteral("password1"));
  }
  Panel panel;
};

TEST_F(RegisterFormTest, WhitelistAsksForAUserNameAndSendsTheChosenSuffix) {
  panel.settings.whitelist = {QStringLiteral("qq.com"), QStringLiteral("gmail.com")};
  auto form = make();
  EXPECT_FALSE(form->configLoading());
  EXPECT_EQ(form->suffix(), QStringLiteral("qq.com"));
  awaitTask(form->sendEmailCode());
  EXPECT_EQ(form->error(), QStringLiteral("请输入邮箱用户名"));
  EXPECT_TRUE(panel.codes.empty());
  form->setEmail(QStringLiteral(" alice "));
  EXPECT_FALSE(form->error());
  form->setSuffix(QStringLiteral("gmail.com"));
  awaitTask(form->sendEmailCode());
  ASSERT_EQ(panel.codes.size(), 1u);
  EXPECT_EQ(panel.codes[0].email, QStringLiteral("alice@gmail.com"));
  EXPECT_FALSE(panel.codes[0].forget);
}

// A rejected address must not start the countdown, or the user would have to wait before
// correcting it. After a successful send the button stays disabled until 60 seconds have passed on
// the manual timers.
TEST_F(RegisterFormTest, ACodeStartsTheCountdownAndTheMessageBar) {
  auto form = make();
  awaitTask(form->sendEmailCode());
  EXPECT_EQ(form->error(), QStringLiteral("请输入有效的邮箱地址"));
  EXPECT_TRUE(panel.codes.empty());
  form->setEmail(QStringLiteral("new@lumvik.test"));
  awaitTask(form->sendEmailCode());
  ASSERT_EQ(panel.codes.size(), 1u);
  EXPECT_FALSE(panel.codes[0].recaptcha);
  EXPECT_EQ(panel.sentBars, std::vector<QString>{QStringLiteral("验证码已发送，如未收到请检查垃圾邮件")});
  EXPECT_EQ(form->codeButtonLabel(), QStringLiteral("60s"));
  EXPECT_FALSE(form->codeButtonEnabled());
  awaitTask(form->sendEmailCode());  // inert while counting down
  EXPECT_EQ(panel.codes.size(), 1u);
  panel.timers.advance(std::chrono::seconds(60));
  EXPECT_EQ(form->codeButtonLabel(), QStringLiteral("获取验证码"));

  // The countdown has run out, so this request really goes out and meets the failing reply; during
  // the countdown the call would have returned without sending.
  panel.reply = answer(false);
  awaitTask(form->sendEmailCode());
  EXPECT_EQ(form->error(), QStringLiteral("发送验证码失败"));
  EXPECT_FALSE(form->sending());
}

TEST_F(RegisterFormTest, TheRequestCarriesOnlyWhatTheSiteAsksFor) {
  struct Case {
    const char* name;
    bool emailVerify;
    bool inviteForce;
    QString invite;
    // Compared directly with the form's invite error, so nullopt means that no error may be shown.
    std::optional<QString> inviteError;
    bool sent;
  };
  for (const auto& c : {Case{"code and optional invitation", true, false, QString(), std::nullopt, true},
                        Case{"no e-mail verification", false, false, QStringLiteral(" AB12 "), std::nullopt, true},
                        Case{"forced invitation missing", true, true, QStringLiteral("  "), QStringLiteral("请输入邀请码"), false},
                        Case{"forced invitation given", true, true, QStringLiteral("AB12"), std::nullopt, true}}) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's panel so that the recorded requests and counters start from zero for
    // each case.
    Panel panel;
    panel.settings.emailVerify = c.emailVerify;
    panel.settings.inviteForce = c.inviteForce;
    auto form = make(panel);
    fill(*form);
    form->setInvite(c.invite);
    awaitTask(form->handleRegister());
    EXPECT_EQ(form->errors().invite, c.inviteError);
    ASSERT_EQ(panel.registrations.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const auto& sent = panel.registrations[0];
    EXPECT_EQ(sent.email, QStringLiteral("new@lumvik.test"));
    EXPECT_EQ(sent.password, QStringLiteral("password1"));
    // fill() types a code in every case, so the nullopt expectation shows that a typed code is
    // dropped when the site does not verify emails.
    EXPECT_EQ(sent.code, c.emailVerify ? std::optional<QString>(QStringLiteral("123456")) : std::nullopt);
    EXPECT_EQ(sent.invite, c.invite.trimmed());
    EXPECT_EQ(panel.closes, 1);
    EXPECT_EQ(panel.successCalls, 1);
  }
}

TEST_F(RegisterFormTest, MismatchedPasswordsSendNothing) {
  auto form = make();
  fill(*form);
  form->setConfirmation(QStringLiteral("password2"));
  awaitTask(form->handleRegister());
  EXPECT_EQ(form->errors().confirmation, QStringLiteral("两次输入的密码不一致"));
  EXPECT_TRUE(panel.registrations.empty());
}

// Follows one form through a cancelled, a failed and two successful verifications. A cancellation
// is the user's own choice and leaves no error, whereas a failure shows its text; in both cases no
// request is sent.
TEST_F(RegisterFormTest, HumanVerificationBeforeEachRequest) {
  panel.settings.needRecaptcha = true;
  panel.settings.siteKey = QStringLiteral("site-key");
  auto form = make();
  form->setEmail(QStringLiteral("new@lumvik.test"));
  // Cancelled: nothing shown, nothing sent, the button usable again.
  awaitTask(form->sendEmailCode());
  EXPECT_EQ(panel.verifyCalls, 1);
  EXPECT_FALSE(form->error());
  EXPECT_FALSE(form->sending());
  EXPECT_TRUE(panel.codes.empty());
  // Another failure shows its text.
  panel.verifications = {RecaptchaResult::failed(QStringLiteral("无法打开浏览器"))};
  awaitTask(form->sendEmailCode());
  EXPECT_EQ(form->error(), QStringLiteral("无法打开浏览器"));
  // Each request gets a fresh token.
  panel.verifications = {RecaptchaResult::succeeded(QStringLiteral("t1")), RecaptchaResult::succeeded(QStringLiteral("t2"))};
  awaitTask(form->sendEmailCode());
  fill(*form);
  awaitTask(form->handleRegister());
  ASSERT_EQ(panel.codes.size(), 1u);
  EXPECT_EQ(panel.codes[0].recaptcha, QStringLiteral("t1"));
  ASSERT_EQ(panel.registrations.size(), 1u);
  EXPECT_EQ(panel.registrations[0].recaptcha, QStringLiteral("t2"));
}

TEST_F(RegisterFormTest, FailedRegistrationKeepsThePageOpen) {
  auto form = make();
  fill(*form);
  panel.reply = answer(false);
  awaitTask(form->handleRegister());
  EXPECT_EQ(form->error(), QStringLiteral("注册失败，请重试"));
  // The reply is still the failing one, but the exception now replaces it, so the banner changes
  // from the fallback text to the prefixed exception text.
  panel.throws = true;
  awaitTask(form->handleRegister());
  EXPECT_EQ(form->error(), QStringLiteral("注册出错: socket closed"));
  EXPECT_EQ(panel.closes, 0);
  EXPECT_FALSE(form->registering());
}

// The reset form uses the same code request as registration and differs in the forget flag, which
// is false there and true here.
TEST(ResetForm, ACodeRequestNamesTheForgottenPasswordScene) {
  Panel panel;
  ResetForm form(panel.steps(), [&] { ++panel.closes; });
  form.loadRecaptchaConfig();
  awaitTask(form.sendEmailCode());
  EXPECT_EQ(form.error(), QStringLiteral("请输入有效的邮箱地址"));
  form.setEmail(QStringLiteral(" me@lumvik.test "));
  awaitTask(form.sendEmailCode());
  ASSERT_EQ(panel.codes.size(), 1u);
  EXPECT_EQ(panel.codes[0].email, QStringLiteral("me@lumvik.test"));
  EXPECT_TRUE(panel.codes[0].forget);
}

// After a successful reset the form stays busy until it closes, which keeps the user from
// submitting again during the delay.
TEST(ResetForm, SuccessShowsGreenKeepsTheSpinnerAndClosesAfterTwoSeconds) {
  Panel panel;
  ResetForm form(panel.steps(), [&] { ++panel.closes; });
  form.setEmail(QStringLiteral("me@lumvik.test"));
  form.setCode(QStringLiteral("1"));
  form.setPassword(QStringLiteral("newpassword"));
  form.setConfirmation(QStringLiteral("newpasswordx"));
  awaitTask(form.handleResetPassword());
  EXPECT_EQ(form.errors().confirmation, QStringLiteral("两次输入的密码不一致"));
  EXPECT_TRUE(panel.resets.empty());
  form.setConfirmation(QStringLiteral("newpassword"));
  awaitTask(form.handleResetPassword());
  ASSERT_EQ(panel.resets.size(), 1u);
  EXPECT_EQ(form.success(), QStringLiteral("密码重置成功，请使用新密码登录"));
  EXPECT_TRUE(form.busy());
  form.setCode(QStringLiteral("12"));  // typing keeps the green banner
  EXPECT_TRUE(form.success());
  // Stopping one millisecond short and then adding the last one pins the delay to exactly 2000 ms,
  // not merely somewhere near it.
  panel.timers.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(panel.closes, 0);
  panel.timers.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(panel.closes, 1);
  EXPECT_FALSE(form.busy());
}

// Settings marked as loaded are picked up by loadRecaptchaConfig without awaiting a fetch.
// Verification then guards the code request, while the reset step has no token parameter at all.
TEST(ResetForm, FailuresAndTheVerificationSettings) {
  Panel panel;
  panel.settings.loaded = true;
  panel.settings.needRecaptcha = true;
  panel.settings.siteKey = QStringLiteral("k");
  ResetForm form(panel.steps(), [&] { ++panel.closes; });
  form.loadRecaptchaConfig();
  EXPECT_TRUE(form.needRecaptcha());
  form.setEmail(QStringLiteral("me@lumvik.test"));
  awaitTask(form.sendEmailCode());  // cancelled
  EXPECT_EQ(panel.verifyCalls, 1);
  EXPECT_FALSE(form.error());
  form.setCode(QStringLiteral("1"));
  form.setPassword(QStringLiteral("newpassword"));
  form.setConfirmation(QStringLiteral("newpassword"));
  panel.reply = answer(false, QStringLiteral("邮箱验证码有误"));
  awaitTask(form.handleResetPassword());
  EXPECT_EQ(form.error(), QStringLiteral("邮箱验证码有误"));
  EXPECT_FALSE(form.busy());
  // The same form is submitted again after a failure, which works only because busy was cleared;
  // without a server message the fallback text appears.
  panel.reply = answer(false);
  awaitTask(form.handleResetPassword());
  EXPECT_EQ(form.error(), QStringLiteral("重置密码失败，请重试"));
  EXPECT_EQ(panel.closes, 0);
}

}  // namespace
