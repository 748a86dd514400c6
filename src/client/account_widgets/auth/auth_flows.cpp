/*
 * Runs the account forms' requests as coroutines: sign-in, e-mail code, registration and password
 * reset. Each request method hands a copy of its flow to a `run` coroutine and wraps that in
 * `caught`, so a standard exception comes back as an error text. Sending a code and registering
 * pass through `verify` first and stop with its outcome if it gives one. An outcome with neither
 * success nor error is a quiet end: the check was cancelled or the form is gone.
 */
#include "account_widgets/auth/auth_flows.h"

#include <exception>

namespace {

// The panel's answer: a success, or a failure with its message, else `fallback`.
AuthOutcome outcomeOf(const ApiResponse& response, const char* fallback) {
  if (response.success) return {.succeeded = true};
  if (response.message && !response.message->isEmpty()) return {.error = *response.message};
  return {.error = QString::fromUtf8(fallback)};
}

// `flow`'s outcome; an exception ends it in `prefix` and the exception's text.
QCoro::Task<AuthOutcome> caught(QCoro::Task<AuthOutcome> flow, QString prefix) {
  AuthOutcome outcome;
  try {
    // The await has to sit inside the `try`, since an exception thrown in the flow surfaces here.
    // One not derived from `std::exception` passes through.
    outcome = co_await std::move(flow);
  } catch (const std::exception& e) {
    outcome = {.error = prefix + QString::fromUtf8(e.what())};
  }
  co_return outcome;
}

// The token one request carries (none when no verification is asked for), or
// the outcome that ends the flow: the verification failed or was cancelled, or
// the form went away meanwhile.
struct Verification {
  // At most one of the two is set. With both empty the request goes ahead without a token.
  std::optional<QString> token;
  std::optional<AuthOutcome> stopped;
};

QCoro::Task<Verification> verify(AuthFormSteps steps, HumanCheck check, QPointer<QObject> owner) {
  if (!check.needed) co_return Verification{};
  // Starting from cancelled means that a check which is needed, but has no `steps.verify` to run
  // it, ends the flow instead of sending the request without a token.
  RecaptchaResult result = RecaptchaResult::cancelled();
  if (steps.verify) {
    auto verifying = steps.verify(check.siteKey);
    result = co_await std::move(verifying);
  }
  // Tested after the wait, because the form may be destroyed during it and the `QPointer` then
  // reads null. The empty outcome carries no error.
  if (!owner) co_return Verification{.stopped = AuthOutcome{}};
  if (result.success && result.token) co_return Verification{.token = *result.token};
  // A cancelled check gives no error text, while a failed one passes its own on.
  co_return Verification{
      .stopped = AuthOutcome{.error = result.isCancelled() ? std::nullopt : result.error}};
}

}  // namespace

// ---- sign-in ----

LoginFlow::LoginFlow(AuthFormSteps steps, AfterLogin afterLogin)
    : steps_(std::move(steps)), afterLogin_(std::move(afterLogin)) {}

QCoro::Task<AuthOutcome> LoginFlow::signIn(QString email, QString password) const {
  // `*this` is copied into the coroutine, so the request can outlive the flow object it was
  // started from.
  return caught(run(*this, std::move(email), std::move(password)), QStringLiteral("登录出错: "));
}

QCoro::Task<AuthOutcome> LoginFlow::run(LoginFlow flow, QString email, QString password) {
  auto call = flow.steps_.login(std::move(email), std::move(password));
  const auto response = co_await std::move(call);
  // Awaited before the outcome is returned, so success is reported only once this step is done. If
  // it throws, `signIn` reports an error although the login itself went through.
  if (response.success && flow.afterLogin_) co_await flow.afterLogin_();
  co_return outcomeOf(response, "登录失败，请重试");
}

// ---- guest settings and the e-mail code ----

CodeFlow::CodeFlow(AuthFormSteps steps, QObject* owner) : steps_(std::move(steps)), owner_(owner) {}

SiteSettings CodeFlow::settings() const {
  return steps_.siteSettings();
}

QCoro::Task<SiteSettings> CodeFlow::loadSettings() const {
  // The steps come in as a parameter and not as a capture: a parameter is kept in the coroutine's
  // frame, while captures would die with this temporary lambda at the first suspension.
  return [](AuthFormSteps steps) -> QCoro::Task<SiteSettings> {
    try {
      auto fetch = steps.fetchSiteConfig();
      co_await std::move(fetch);
    } catch (const std::exception&) {
      // The settings loaded before (or the defaults) stay in force.
    }
    co_return steps.siteSettings();
  }(steps_);
}

QCoro::Task<AuthOutcome> CodeFlow::sendCode(QString email, bool forgetPassword,
                                            HumanCheck check) const {
  return caught(runSendCode(*this, std::move(email), forgetPassword, std::move(check)),
                QStringLiteral("发送验证码出错: "));
}

QCoro::Task<AuthOutcome> CodeFlow::runSendCode(CodeFlow flow, QString email, bool forgetPassword,
                                               HumanCheck check) {
  auto verifying = verify(flow.steps_, std::move(check), flow.owner_);
  const Verification verified = co_await std::move(verifying);
  // Nothing has been sent yet at this point. Past it, the token is empty only if no check was
  // needed.
  if (verified.stopped) co_return *verified.stopped;
  auto call = flow.steps_.sendEmailVerify(email, verified.token, forgetPassword);
  const auto response = co_await std::move(call);
  co_return outcomeOf(response, "发送验证码失败");
}

// ---- registration ----

RegisterFlow::RegisterFlow(AuthFormSteps steps, QObject* owner, AfterLogin afterLogin,
                           std::function<void()> close)
    : CodeFlow(std::move(steps), owner),
      afterLogin_(std::move(afterLogin)),
      close_(std::move(close)) {}

QCoro::Task<AuthOutcome> RegisterFlow::registerAccount(Registration registration,
                                                       HumanCheck check) const {
  return caught(run(*this, std::move(registration), std::move(check)),
                QStringLiteral("注册出错: "));
}

QCoro::Task<AuthOutcome> RegisterFlow::run(RegisterFlow flow, Registration registration,
                                           HumanCheck check) {
  // Each request gets a token of its own.
  auto verifying = verify(flow.steps_, std::move(check), flow.owner_);
  const Verification verified = co_await std::move(verifying);
  if (verified.stopped) co_return *verified.stopped;
  auto call = flow.steps_.registerAccount(registration.email, registration.password,
                                          registration.code, registration.invite, verified.token);
  const auto response = co_await std::move(call);
  if (response.success) {
    // The owner is tested again because the form may have gone while the request ran. Closing is
    // skipped then, but the step after login still runs.
    if (flow.owner_ && flow.close_) flow.close_();
    if (flow.afterLogin_) co_await flow.afterLogin_();
  }
  co_return outcomeOf(response, "注册失败，请重试");
}

// ---- password reset ----

QCoro::Task<AuthOutcome> ResetFlow::resetPassword(QString email, QString code,
                                                  QString password) const {
  return caught(run(*this, std::move(email), std::move(code), std::move(password)),
                QStringLiteral("重置密码出错: "));
}

// Goes without a verification, and a success starts no further step: the outcome is all the caller
// gets.
QCoro::Task<AuthOutcome> ResetFlow::run(ResetFlow flow, QString email, QString code,
                                        QString password) {
  auto call = flow.steps_.resetPassword(std::move(email), std::move(code), std::move(password));
  const auto response = co_await std::move(call);
  co_return outcomeOf(response, "重置密码失败，请重试");
}
