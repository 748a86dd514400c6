/*
 * Builds the password reset page and ties its widgets to a `ResetForm`, which holds the state.
 * Typed text and clicks go into the form through signals; each `changed` from the form runs
 * `sync`, which copies the messages, hidden flags, code button state and busy flag back to the
 * widgets. Text flows only towards the form, so a sync never rewrites what the user typed. Sending
 * the code and resetting the password run as detached tasks.
 */
#include "account_widgets/forgot_password_page.h"

#include <QLineEdit>
#include <QPointer>

#include "account_widgets/auth_parts.h"
#include "account_widgets/code_form_view.h"
#include "account_widgets/recaptcha_dialog.h"
#include "common/detached.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_focus.h"

namespace {
constexpr int kForgotPasswordPageFieldSpacing = 16;
}  // namespace

ForgotPasswordPage::ForgotPasswordPage(AuthFormSteps steps, QWidget* parent)
    : QWidget(parent),
      form_(nullptr),
      success_(new AccountBanner(AccountBanner::Look::message, AccountBanner::Tone::success)),
      banner_(new AccountBanner(AccountBanner::Look::message, AccountBanner::Tone::error)),
      codeButton_(new AuthTextButton(QStringLiteral("获取验证码"), AuthTextButton::Shape::chip)),
      reset_(new AccountButton(QStringLiteral("确认并重置密码"), AccountButton::Look::primary)) {
  setObjectName(QStringLiteral("forgotPasswordPage"));
  // The form can end the page through this callback, the same `close` the back button uses.
  // `steps` is moved from here and must not be read below.
  form_ = new ResetForm(withPageDialogs(std::move(steps), this), [this] { close(); }, this);

  auto* email = new AuthInput({.hint = QStringLiteral("请输入注册邮箱"), .icon = QStringLiteral("mail_outline")});
  auto* code = new AuthInput(
      {.hint = QStringLiteral("请输入邮箱验证码"), .icon = QStringLiteral("verified"), .keys = AuthInput::Options::Keys::digits, .trailing = codeButton_});
  auto* eye = new AuthEyeButton;
  auto* password = new AuthInput(
      {.hint = QStringLiteral("请输入新密码（至少8位）"), .icon = QStringLiteral("lock_outline"), .hidden = true, .trailing = eye});
  auto* confirmEye = new AuthEyeButton;
  auto* confirmation = new AuthInput({.hint = QStringLiteral("请再次输入新密码"),
                                      .icon = QStringLiteral("lock_outline"),
                                      .hidden = true,
                                      .trailing = confirmEye});
  auto* back = new AccountButton(QStringLiteral("返回登录页面"), AccountButton::Look::secondary, QStringLiteral("arrow_back"));
  // These names are keys: `field` and `showCodeFormFields` look the inputs up by them, and the
  // latter uses the result without a null test, so a changed name must change there too.
  email->setObjectName(QStringLiteral("email"));
  code->setObjectName(QStringLiteral("code"));
  password->setObjectName(QStringLiteral("password"));
  confirmation->setObjectName(QStringLiteral("confirmation"));

  auto* frame = new AuthPageFrame;
  Column{Margins{0}, Spacing{kForgotPasswordPageFieldSpacing},
         Item{new AuthTopIcon(QStringLiteral("vpn_key")), 0, Qt::AlignHCenter},
         new AuthHeader(QStringLiteral("找回访问权"), QStringLiteral("请填写以下信息以重置您的账户密码")),
         success_, banner_, email, code, password, confirmation, reset_, back}
      .attachTo(frame->column());
  Column{Margins{0}, frame}.attachTo(this);

  connect(email, &AuthInput::textChanged, form_, &ResetForm::setEmail);
  connect(code, &AuthInput::textChanged, form_, &ResetForm::setCode);
  connect(password, &AuthInput::textChanged, form_, &ResetForm::setPassword);
  connect(confirmation, &AuthInput::textChanged, form_, &ResetForm::setConfirmation);
  connect(eye, &QAbstractButton::clicked, form_, &ResetForm::togglePasswordHidden);
  connect(confirmEye, &QAbstractButton::clicked, form_, &ResetForm::toggleConfirmationHidden);
  auto reset = [this] { runDetached(form_->handleResetPassword(), QStringLiteral("[ForgotPasswordPage] reset")); };
  // Enter in the last field starts the same reset as the button.
  connect(confirmation, &AuthInput::submitted, this, reset);
  connect(reset_, &QAbstractButton::clicked, this, reset);
  connect(codeButton_, &QAbstractButton::clicked, this,
          [this] { runDetached(form_->sendEmailCode(), QStringLiteral("[ForgotPasswordPage] e-mail code")); });
  connect(back, &QAbstractButton::clicked, this, &ForgotPasswordPage::close);
  connect(form_, &ResetForm::changed, this, &ForgotPasswordPage::sync);
  connect(form_, &CodeForm::codeSent, code, [code] { focusUnlessCovered(code->editor()); });
  focusWhenShown(this, email);
  form_->loadRecaptchaConfig();
  // Comes after the column is attached, since `sync` finds the fields among this page's
  // descendants; it shows the form's state without waiting for a `changed`.
  sync();
}

AuthInput* ForgotPasswordPage::field(const QString& name) const { return findChild<AuthInput*>(name); }

void ForgotPasswordPage::close() {
  // Without a navigator this does nothing; otherwise the page passes its own route to the pop
  // instead of relying on being the top one.
  if (Navigator* navigator = Navigator::of(this)) navigator->popRoute(Navigator::routeOf(this));
}

void ForgotPasswordPage::sync() {
  success_->setMessage(form_->success());
  banner_->setMessage(form_->error());
  showCodeFormFields(this, *form_, codeButton_);
  reset_->setBusy(form_->busy());
}
