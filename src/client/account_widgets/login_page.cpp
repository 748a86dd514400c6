/*
 * Builds the login screen and wires its fields to a LoginForm, which holds the state and runs the
 * login. Typing, the eye button and the login button go to the form; when the form reports a
 * change, sync() copies its messages, busy state and password visibility back to the widgets. The
 * links to registration and password reset push further pages that work with the same steps.
 */
#include "account_widgets/login_page.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "account_widgets/auth_parts.h"
#include "account_widgets/forgot_password_page.h"
#include "account_widgets/register_page.h"
#include "common/detached.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/theme/account_page_metrics.h"

// The form is built from the members, as the parameters have been moved from by then. Members are
// initialised in the order of their declaration, so steps_ and onLoginSuccess_ have to be declared
// before form_.
LoginPage::LoginPage(OnLoginSuccess onLoginSuccess, AuthFormSteps steps, QWidget* parent)
    : QWidget(parent),
      onLoginSuccess_(std::move(onLoginSuccess)),
      steps_(std::move(steps)),
      form_(new LoginForm(steps_, onLoginSuccess_, this)),
      banner_(new AccountBanner(AccountBanner::Look::message, AccountBanner::Tone::error)),
      email_(new AuthInput({.hint = QStringLiteral("请输入邮箱地址"), .icon = QStringLiteral("mail_outline")})),
      eye_(new AuthEyeButton),
      password_(new AuthInput({.hint = QStringLiteral("请输入密码"),
                               .icon = QStringLiteral("lock_outline"),
                               .hidden = true,
                               .trailing = eye_})),
      forgot_(new AuthTextButton(QStringLiteral("忘记密码？"))),
      login_(new AccountButton(QStringLiteral("立即登录账户"), AccountButton::Look::primary)),
      register_(new AccountButton(QStringLiteral("创建新账户"), AccountButton::Look::secondary)) {
  setObjectName(QStringLiteral("loginPage"));
  email_->setObjectName(QStringLiteral("email"));
  password_->setObjectName(QStringLiteral("password"));
  auto* frame = new AuthPageFrame;
  Column{Margins{0},
         Spacing{metrics::kLoginFieldSpacing},
         Item{new AuthTopIcon(QStringLiteral("verified_user")), 0, Qt::AlignHCenter},
         new AuthHeader(QStringLiteral("欢迎回来"),
                        QStringLiteral("请输入您的凭据以访问您的私人网络")),
         banner_,
         email_,
         password_,
         Item{forgot_, 0, Qt::AlignRight},
         login_,
         Space{metrics::kLoginSectionGap},
         new AccountDivider(QStringLiteral("新用户？")),
         register_}
      .attachTo(frame->column());
  Column{Margins{0}, frame}.attachTo(this);

  connect(email_, &AuthInput::textChanged, form_, &LoginForm::setEmail);
  connect(password_, &AuthInput::textChanged, form_, &LoginForm::setPassword);
  // Submitting the email only moves on to the password; submitting the password logs in, through
  // the same lambda as the button.
  connect(email_, &AuthInput::submitted, this, [this] { password_->editor()->setFocus(); });
  auto login = [this] { runDetached(form_->handleLogin(), QStringLiteral("[LoginPage] login")); };
  connect(password_, &AuthInput::submitted, this, login);
  connect(login_, &QAbstractButton::clicked, this, login);
  // The eye does not touch the field itself: the form keeps the flag, and sync() applies it to
  // both.
  connect(eye_, &QAbstractButton::clicked, form_, &LoginForm::togglePasswordHidden);
  connect(forgot_, &QAbstractButton::clicked, this,
          [this] { runDetached(openReset(), QStringLiteral("[LoginPage] password reset")); });
  connect(register_, &QAbstractButton::clicked, this,
          [this] { runDetached(openRegister(), QStringLiteral("[LoginPage] registration")); });
  connect(form_, &LoginForm::changed, this, &LoginPage::sync);
  focusWhenShown(this, email_);
  // Shows the form's initial state, for which no change signal has reached the page.
  sync();
}

// Data goes one way here, from the form to the widgets. The typed text is not written back, so a
// sync does not disturb the cursor.
void LoginPage::sync() {
  banner_->setMessage(form_->bannerText());
  email_->setMessage(form_->errors().email);
  password_->setMessage(form_->errors().password);
  // The field and the eye read the same flag, so the symbol always matches what the field shows.
  password_->setHidden(form_->passwordHidden());
  eye_->setTextHidden(form_->passwordHidden());
  login_->setBusy(form_->busy());
}

// The new page also gets the login callback, which the reset page does not. The pushed page's bool
// result is not used.
QCoro::Task<> LoginPage::openRegister() {
  co_await BaseNavigator::push<bool>(this, new RegisterPage(onLoginSuccess_, steps_));
}

QCoro::Task<> LoginPage::openReset() { co_await BaseNavigator::push<bool>(this, new ForgotPasswordPage(steps_)); }
