/*
 * Holds the state of the sign-in, registration and reset forms and drives their requests. A text
 * setter stores the text and drops the last failure; a handler checks the fields, raises a busy
 * flag, awaits a flow and turns its outcome into the banner, with changed() telling the page to
 * redraw. Registration and reset share their fields, checks and code request through CodeForm. A
 * form may be destroyed during a co_await, so a handler that goes on afterwards looks at a
 * QPointer before it touches a member.
 */
#include "account_widgets/auth_forms.h"

#include <QPointer>
#include <chrono>

#include "account_widgets/code_countdown.h"
#include "account_widgets/form_checks.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "state/global_state.h"

namespace {

// The reset page closes this long after a success.
constexpr std::chrono::seconds kResetCloseDelay{2};

}  // namespace

// ---- login ----

LoginForm::LoginForm(AuthFormSteps steps, std::function<QCoro::Task<>()> onLoginSuccess, QObject* parent)
    : QObject(parent), flow_(std::move(steps), std::move(onLoginSuccess)) {}

void LoginForm::clearError() {
  // With no failure shown nothing is emitted, so typing normally stores the text without a redraw.
  if (!error_) return;
  error_.reset();
  Q_EMIT changed();
}

void LoginForm::showNotice(const QString& text) {
  notice_ = text;
  Q_EMIT changed();
}

void LoginForm::setEmail(const QString& text) {
  // A page that writes the same text back must not wipe the banner, so equal text stops here.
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
  // Both fields are judged before returning, so both messages show after one press.
  errors_ = {FormChecks::email(email_), FormChecks::password(password_)};
  Q_EMIT changed();
  if (errors_.email || errors_.password) co_return;
  QPointer<LoginForm> self(this);
  busy_ = true;
  error_.reset();
  // Only a sign-in that passed the checks drops the notice; one refused above leaves it in the
  // banner.
  notice_.reset();
  Q_EMIT changed();
  // The address loses its outer spaces; the password goes as typed, since a space may belong to
  // it.
  auto signIn = flow_.signIn(email_.trimmed(), password_);
  const AuthOutcome outcome = co_await std::move(signIn);
  if (!self) co_return;
  if (!outcome.succeeded) error_ = outcome.error;
  busy_ = false;
  Q_EMIT changed();
}

// ---- the e-mail code ----

CodeForm::CodeForm(AuthFormSteps steps, QObject* parent)
    : QObject(parent), codeFlow_(std::move(steps), this), countdown_(new CodeCountdown(this, codeFlow_.steps().timers)) {
  // The initializer list reads the timers out of codeFlow_ to build countdown_; that holds only
  // while the header declares codeFlow_ before countdown_.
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
  // The values follow the order of Errors' members: email, code, password, confirmation, invite.
  // The reset passes only newPassword = true, so it gets the full e-mail check, a required code,
  // the new-password wording and an unforced empty invitation.
  errors_ = {checks.emailUserName ? FormChecks::emailUserName(email_) : FormChecks::email(email_),
             checks.codeNeeded ? FormChecks::emailCode(code_) : std::nullopt,
             checks.newPassword ? FormChecks::newPassword(password_) : FormChecks::password(password_),
             checks.newPassword ? FormChecks::newConfirmation(confirmation_, password_)
                                : FormChecks::confirmation(confirmation_, password_),
             FormChecks::inviteCode(checks.invite, checks.inviteForced)};
  Q_EMIT changed();
  return !(errors_.email || errors_.code || errors_.password || errors_.confirmation || errors_.invite);
}

// `busy` refers to a flag inside the form, so a caller makes sure the form still lives before
// calling. Banner and flag change together under one signal.
void CodeForm::finish(const AuthOutcome& outcome, bool& busy) {
  if (!outcome.succeeded) error_ = outcome.error;
  busy = false;
  Q_EMIT changed();
}

QCoro::Task<> CodeForm::requestCode(QString email, bool forgetPassword) {
  QPointer<CodeForm> self(this);
  // Copied before the wait, so the call below doesn't read it through a member.
  const auto showSent = codeFlow_.steps().showSent;
  sending_ = true;
  error_.reset();
  Q_EMIT changed();
  auto send = codeFlow_.sendCode(std::move(email), forgetPassword, humanCheck());
  const AuthOutcome outcome = co_await std::move(send);
  if (outcome.succeeded) {
    // Slots run along the way may delete the form, so each step looks at self again.
    if (self) self->countdown_->start();
    if (self) Q_EMIT self->codeSent();
    if (self && showSent) showSent(QStringLiteral("验证码已发送，如未收到请检查垃圾邮件"));
  }
  if (!self) co_return;
  finish(outcome, sending_);
}

// ---- registration ----

RegisterForm::RegisterForm(AuthFormSteps steps, std::function<QCoro::Task<>()> onLoginSuccess,
                           std::function<void()> close, QObject* parent)
    : CodeForm(steps, parent), flow_(std::move(steps), this, std::move(onLoginSuccess), std::move(close)) {}

QCoro::Task<> RegisterForm::loadSiteConfig() {
  QPointer<RegisterForm> self(this);
  auto load = codeFlow_.loadSettings();
  const SiteSettings settings = co_await std::move(load);
  if (!self) co_return;
  // No failure branch is needed: a failed request answers the earlier settings or the defaults, so
  // configLoading_ ends either way.
  emailVerify_ = settings.emailVerify;
  inviteForce_ = settings.inviteForce;
  needRecaptcha_ = settings.needRecaptcha;
  siteKey_ = settings.siteKey;
  whitelist_ = settings.whitelist;
  // The first whitelist entry becomes the choice: {"a.com", "b.com"} selects "a.com", also over a
  // suffix picked before this load. An empty list leaves none.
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
  // Without a whitelist a suffix left in suffix_ is ignored and the field counts as the whole
  // address.
  return FormChecks::fullEmail(email_, whitelist_.empty() ? std::nullopt : suffix_);
}

QCoro::Task<> RegisterForm::sendEmailCode() {
  if (!codeButtonEnabled()) co_return;
  // With a whitelist the field holds only the user name, so it must merely be non-empty; without
  // one the text needs an "@". Failures go to the banner, not under the field.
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
  // The fields are copied before the wait, so typing during the request changes nothing in it.
  // With emailVerify_ off no code is sent, even if one was typed.
  RegisterFlow::Registration registration{
      .email = fullEmail(),
      .password = password_,
      .code = emailVerify_ ? std::optional<QString>(code_.trimmed()) : std::nullopt,
      .invite = invite_.trimmed()};
  registering_ = true;
  error_.reset();
  Q_EMIT changed();
  auto request = flow_.registerAccount(std::move(registration), humanCheck());
  const AuthOutcome outcome = co_await std::move(request);
  // A success closes the page before the flow ends, which may take the form with it.
  if (!self) co_return;
  finish(outcome, registering_);
}

// ---- password reset ----

ResetForm::ResetForm(AuthFormSteps steps, std::function<void()> close, QObject* parent)
    : CodeForm(steps, parent), flow_(std::move(steps), this), close_(std::move(close)) {}

// Defined here because destroying closing_ needs the full PendingTimer, which the header only
// forward declares.
ResetForm::~ResetForm() = default;

void ResetForm::applySettings(const SiteSettings& settings) {
  needRecaptcha_ = settings.needRecaptcha;
  siteKey_ = settings.needRecaptcha ? settings.siteKey : QString();
  Q_EMIT changed();
}

void ResetForm::loadRecaptchaConfig() {
  const SiteSettings settings = codeFlow_.settings();
  // Settings already loaded apply at once; only otherwise is a request started, and the caller
  // doesn't wait for it.
  if (settings.loaded) {
    applySettings(settings);
    return;
  }
  // The lambda captures nothing and takes its data as parameters: a coroutine copies parameters
  // into its frame, while captures would die with the temporary lambda at the first suspension.
  runDetached(
      [](QPointer<ResetForm> self, CodeFlow flow) -> QCoro::Task<> {
        auto load = flow.loadSettings();
        const SiteSettings loaded = co_await std::move(load);
        if (self) self->applySettings(loaded);
      }(this, codeFlow_),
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
  OneShotTimers* const timers = flow_.steps().timers;
  busy_ = true;
  error_.reset();
  success_.reset();
  Q_EMIT changed();
  auto request = flow_.resetPassword(email_.trimmed(), code_.trimmed(), password_);
  const AuthOutcome outcome = co_await std::move(request);
  if (!self) co_return;
  if (!outcome.succeeded) {
    finish(outcome, busy_);
    co_return;
  }
  // busy_ stays true from here through the 2 second delay, so another press returns at the top of
  // this handler.
  success_ = QString::fromUtf8(kSucceeded);
  Q_EMIT changed();
  // The button keeps its spinner until the page closes.
  closing_ = (timers ? *timers : globalState().timers()).start(kResetCloseDelay, [self] {
    if (!self) return;
    // Cleared before close_, which may delete the form; self is therefore tested once more before
    // the signal.
    self->busy_ = false;
    if (self->close_) self->close_();
    if (self) Q_EMIT self->changed();
  });
}
