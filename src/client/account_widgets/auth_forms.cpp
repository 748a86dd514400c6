#include "account_widgets/auth_forms.h"

#include <QPointer>
#include <chrono>
#include <exception>

#include "account/api/user_api.h"
#include "account_widgets/code_countdown.h"
#include "account_widgets/form_checks.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "state/global_state.h"

namespace {

// The reset page closes this long after a success.
constexpr std::chrono::seconds kResetCloseDelay{2};

QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The reply's message, else the fixed text.
QString replyMessage(const ApiResponse& response, const char* fallback) {
  if (response.message && !response.message->isEmpty()) return *response.message;
  return QString::fromUtf8(fallback);
}

}  // namespace

AuthFormSteps AuthFormSteps::defaults() {
  AuthFormSteps steps;
  steps.login = [](QString email, QString password) { return UserApi::login(std::move(email), std::move(password)); };
  steps.registerAccount = [](QString email, QString password, std::optional<QString> code, QString invite,
                             std::optional<QString> recaptcha) {
    return UserApi::register_(std::move(email), std::move(password), std::move(code), std::move(invite),
                              std::move(recaptcha));
  };
  steps.sendEmailVerify = [](QString email, std::optional<QString> recaptcha, bool forget) {
    return UserApi::sendEmailVerify(std::move(email), std::move(recaptcha), forget);
  };
  steps.resetPassword = [](QString email, QString code, QString password) {
    return UserApi::resetPassword(std::move(email), std::move(code), std::move(password));
  };
  steps.fetchSiteConfig = [] { return SiteConfigService::fetchConfig(); };
  steps.siteSettings = [] {
    SiteSettings settings;
    settings.loaded = SiteConfigService::siteConfig().has_value();
    settings.emailVerify = SiteConfigService::isEmailVerify();
    settings.inviteForce = SiteConfigService::isInviteForce();
    settings.whitelist = SiteConfigService::emailWhitelist();
    settings.needRecaptcha = SiteConfigService::needRecaptcha();
    settings.siteKey = SiteConfigService::recaptchaSiteKey();
    return settings;
  };
  return steps;
}

// ---- login ----

LoginForm::LoginForm(AuthFormSteps steps, std::function<QCoro::Task<>()> onLoginSuccess, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), onLoginSuccess_(std::move(onLoginSuccess)) {}

void LoginForm::clearError() {
  if (!error_) return;
  error_.reset();
  Q_EMIT changed();
}

void LoginForm::setEmail(const QString& text) {
  if (text == email_) return;
  email_ = text;
  clearError();
}

void LoginForm::setPassword(const QString& text) {
  if (text == password_) return;
  password_ = text;
  clearError();
}

void LoginForm::togglePasswordHidden() {
  passwordHidden_ = !passwordHidden_;
  Q_EMIT changed();
}

QCoro::Task<> LoginForm::handleLogin() {
  if (busy_) co_return;
  errors_ = {FormChecks::email(email_), FormChecks::password(password_)};
  Q_EMIT changed();
  if (errors_.email || errors_.password) co_return;
  QPointer<LoginForm> self(this);
  const auto steps = steps_;
  const auto onSuccess = onLoginSuccess_;
  busy_ = true;
  error_.reset();
  Q_EMIT changed();
  try {
    auto call = steps.login(email_.trimmed(), password_);
    const auto response = co_await std::move(call);
    if (response.success) {
      if (onSuccess) co_await onSuccess();
    } else if (self) {
      self->error_ = replyMessage(response, "登录失败，请重试");
    }
  } catch (const std::exception& e) {
    if (self) self->error_ = QStringLiteral("登录出错: ") + what(e);
  }
  if (!self) co_return;
  busy_ = false;
  Q_EMIT changed();
}

// ---- the e-mail code ----

CodeForm::CodeForm(AuthFormSteps steps, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), countdown_(new CodeCountdown(this, steps_.timers)) {
  connect(countdown_, &CodeCountdown::changed, this, &CodeForm::changed);
}

CodeForm::~CodeForm() = default;

int CodeForm::countdown() const { return countdown_->remaining(); }
QString CodeForm::codeButtonLabel() const { return CodeCountdown::label(countdown_->remaining(), sending_); }
bool CodeForm::codeButtonEnabled() const { return CodeCountdown::enabled(countdown_->remaining(), sending_); }

void CodeForm::setError(std::optional<QString> error) {
  error_ = std::move(error);
  Q_EMIT changed();
}

void CodeForm::clearError() {
  if (!error_) return;
  error_.reset();
  Q_EMIT changed();
}

bool CodeForm::checkFields(const Checks& checks) {
  errors_ = {checks.emailUserName ? FormChecks::emailUserName(email_) : FormChecks::email(email_),
             checks.codeNeeded ? FormChecks::emailCode(code_) : std::nullopt,
             checks.newPassword ? FormChecks::newPassword(password_) : FormChecks::password(password_),
             checks.newPassword ? FormChecks::newConfirmation(confirmation_, password_)
                                : FormChecks::confirmation(confirmation_, password_),
             FormChecks::inviteCode(checks.invite, checks.inviteForced)};
  Q_EMIT changed();
  return !(errors_.email || errors_.code || errors_.password || errors_.confirmation || errors_.invite);
}

QCoro::Task<std::optional<std::optional<QString>>> CodeForm::verifyIfNeeded(bool& busy) {
  if (!needRecaptcha_) co_return std::optional<QString>();
  QPointer<CodeForm> self(this);
  RecaptchaResult result = RecaptchaResult::cancelled();
  if (steps_.verify) {
    auto verify = steps_.verify(siteKey_);
    result = co_await std::move(verify);
  }
  if (!self) co_return std::nullopt;
  if (result.success && result.token) co_return std::optional<QString>(*result.token);
  busy = false;
  setError(result.isCancelled() ? std::nullopt : result.error);
  co_return std::nullopt;
}

QCoro::Task<> CodeForm::requestCode(QString email, bool forgetPassword) {
  QPointer<CodeForm> self(this);
  const auto steps = steps_;
  sending_ = true;
  error_.reset();
  Q_EMIT changed();
  try {
    auto verified = verifyIfNeeded(sending_);
    const auto token = co_await std::move(verified);
    if (!self || !token) co_return;
    auto call = steps.sendEmailVerify(email, *token, forgetPassword);
    const auto response = co_await std::move(call);
    if (response.success) {
      if (self) self->countdown_->start();
      if (self) Q_EMIT self->codeSent();
      if (self && steps.showSent) steps.showSent(QStringLiteral("验证码已发送，如未收到请检查垃圾邮件"));
    } else if (self) {
      self->error_ = replyMessage(response, "发送验证码失败");
    }
  } catch (const std::exception& e) {
    if (self) self->error_ = QStringLiteral("发送验证码出错: ") + what(e);
  }
  if (!self) co_return;
  sending_ = false;
  Q_EMIT changed();
}

// ---- registration ----

RegisterForm::RegisterForm(AuthFormSteps steps, std::function<QCoro::Task<>()> onLoginSuccess,
                           std::function<void()> close, QObject* parent)
    : CodeForm(std::move(steps), parent), onLoginSuccess_(std::move(onLoginSuccess)), close_(std::move(close)) {}

QCoro::Task<> RegisterForm::loadSiteConfig() {
  QPointer<RegisterForm> self(this);
  const auto steps = steps_;
  try {
    auto fetch = steps.fetchSiteConfig();
    co_await std::move(fetch);
  } catch (const std::exception&) {
    // The settings loaded before (or the defaults) stay in force.
  }
  if (!self) co_return;
  const SiteSettings settings = steps.siteSettings();
  emailVerify_ = settings.emailVerify;
  inviteForce_ = settings.inviteForce;
  needRecaptcha_ = settings.needRecaptcha;
  siteKey_ = settings.siteKey;
  whitelist_ = settings.whitelist;
  suffix_ = whitelist_.empty() ? std::nullopt : std::optional<QString>(whitelist_.front());
  configLoading_ = false;
  Q_EMIT changed();
}

void RegisterForm::setSuffix(const QString& suffix) {
  suffix_ = suffix;
  Q_EMIT changed();
}

void CodeForm::setEmail(const QString& text) {
  if (text == email_) return;
  email_ = text;
  clearError();
}
void CodeForm::setCode(const QString& text) {
  if (text == code_) return;
  code_ = text;
  clearError();
}
void CodeForm::setPassword(const QString& text) {
  if (text == password_) return;
  password_ = text;
  clearError();
}
void CodeForm::setConfirmation(const QString& text) {
  if (text == confirmation_) return;
  confirmation_ = text;
  clearError();
}

void CodeForm::togglePasswordHidden() {
  passwordHidden_ = !passwordHidden_;
  Q_EMIT changed();
}

void CodeForm::toggleConfirmationHidden() {
  confirmationHidden_ = !confirmationHidden_;
  Q_EMIT changed();
}

void RegisterForm::setInvite(const QString& text) {
  if (text == invite_) return;
  invite_ = text;
  clearError();
}

QString RegisterForm::fullEmail() const {
  return FormChecks::fullEmail(email_, whitelist_.empty() ? std::nullopt : suffix_);
}

QCoro::Task<> RegisterForm::sendEmailCode() {
  if (!codeButtonEnabled()) co_return;
  if (!whitelist_.empty()) {
    if (email_.trimmed().isEmpty()) {
      setError(QStringLiteral("请输入邮箱用户名"));
      co_return;
    }
  } else if (const auto email = fullEmail(); email.isEmpty() || !email.contains(QLatin1Char('@'))) {
    setError(QStringLiteral("请输入有效的邮箱地址"));
    co_return;
  }
  co_await requestCode(fullEmail(), false);
}

QCoro::Task<> RegisterForm::handleRegister() {
  if (registering_) co_return;
  if (!checkFields({.emailUserName = !whitelist_.empty(),
                    .codeNeeded = emailVerify_,
                    .invite = invite_,
                    .inviteForced = inviteForce_}))
    co_return;
  QPointer<RegisterForm> self(this);
  const auto steps = steps_;
  const auto onSuccess = onLoginSuccess_;
  const auto close = close_;
  const QString email = fullEmail();
  registering_ = true;
  error_.reset();
  Q_EMIT changed();
  try {
    // Each request gets a token of its own.
    auto verified = verifyIfNeeded(registering_);
    const auto token = co_await std::move(verified);
    if (!self || !token) co_return;
    auto call = steps.registerAccount(
        email, password_, emailVerify_ ? std::optional<QString>(code_.trimmed()) : std::nullopt, invite_.trimmed(), *token);
    const auto response = co_await std::move(call);
    if (response.success) {
      if (self && close) close();
      if (onSuccess) co_await onSuccess();
    } else if (self) {
      self->error_ = replyMessage(response, "注册失败，请重试");
    }
  } catch (const std::exception& e) {
    if (self) self->error_ = QStringLiteral("注册出错: ") + what(e);
  }
  if (!self) co_return;
  registering_ = false;
  Q_EMIT changed();
}

// ---- password reset ----

ResetForm::ResetForm(AuthFormSteps steps, std::function<void()> close, QObject* parent)
    : CodeForm(std::move(steps), parent), close_(std::move(close)) {}

ResetForm::~ResetForm() = default;

void ResetForm::applySettings(const SiteSettings& settings) {
  needRecaptcha_ = settings.needRecaptcha;
  siteKey_ = settings.needRecaptcha ? settings.siteKey : QString();
  Q_EMIT changed();
}

void ResetForm::loadRecaptchaConfig() {
  const SiteSettings settings = steps_.siteSettings();
  if (settings.loaded) {
    applySettings(settings);
    return;
  }
  runDetached(
      [](QPointer<ResetForm> self, AuthFormSteps steps) -> QCoro::Task<> {
        try {
          auto fetch = steps.fetchSiteConfig();
          co_await std::move(fetch);
        } catch (const std::exception&) {
        }
        if (self) self->applySettings(steps.siteSettings());
      }(this, steps_),
      QStringLiteral("[ForgotPasswordPage] site settings"));
}

QCoro::Task<> ResetForm::sendEmailCode() {
  if (!codeButtonEnabled()) co_return;
  const QString email = email_.trimmed();
  if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
    setError(QStringLiteral("请输入有效的邮箱地址"));
    co_return;
  }
  co_await requestCode(email, true);
}

QCoro::Task<> ResetForm::handleResetPassword() {
  if (busy_) co_return;
  if (!checkFields({.newPassword = true})) co_return;
  QPointer<ResetForm> self(this);
  const auto steps = steps_;
  busy_ = true;
  error_.reset();
  success_.reset();
  Q_EMIT changed();
  try {
    auto call = steps.resetPassword(email_.trimmed(), code_.trimmed(), password_);
    const auto response = co_await std::move(call);
    if (!self) co_return;
    if (response.success) {
      success_ = QString::fromUtf8(kSucceeded);
      Q_EMIT changed();
      // The button keeps its spinner until the page closes.
      OneShotTimers& timers = steps.timers ? *steps.timers : globalState().timers();
      closing_ = timers.start(kResetCloseDelay, [self] {
        if (!self) return;
        self->busy_ = false;
        if (self->close_) self->close_();
        if (self) Q_EMIT self->changed();
      });
      co_return;
    }
    error_ = replyMessage(response, "重置密码失败，请重试");
  } catch (const std::exception& e) {
    if (self) self->error_ = QStringLiteral("重置密码出错: ") + what(e);
  }
  if (!self) co_return;
  busy_ = false;
  Q_EMIT changed();
}
