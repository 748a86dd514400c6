#pragma once

// The account module's sign-in page, shown by the gate while nobody is logged
// in. It opens the registration and password reset pages above the gate.

#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "account_widgets/auth_forms.h"

class AuthInput;
class AuthBanner;
class AuthPrimaryButton;
class AuthEyeButton;
class AuthTextButton;
class AuthSecondaryButton;

class LoginPage final : public QWidget {
  Q_OBJECT
 public:
  using OnLoginSuccess = std::function<QCoro::Task<>()>;
  explicit LoginPage(OnLoginSuccess onLoginSuccess, AuthFormSteps steps = AuthFormSteps::defaults(),
                     QWidget* parent = nullptr);

  [[nodiscard]] LoginForm* form() const { return form_; }
  [[nodiscard]] AuthInput* emailField() const { return email_; }
  [[nodiscard]] AuthInput* passwordField() const { return password_; }
  [[nodiscard]] AuthPrimaryButton* loginButton() const { return login_; }
  [[nodiscard]] AuthBanner* banner() const { return banner_; }
  [[nodiscard]] AuthTextButton* forgotLink() const { return forgot_; }
  [[nodiscard]] AuthSecondaryButton* registerButton() const { return register_; }

 private:
  void sync();
  QCoro::Task<> openRegister();
  QCoro::Task<> openReset();

  OnLoginSuccess onLoginSuccess_;
  AuthFormSteps steps_;
  LoginForm* form_;
  AuthBanner* banner_;
  AuthInput* email_;
  AuthEyeButton* eye_;
  AuthInput* password_;
  AuthTextButton* forgot_;
  AuthPrimaryButton* login_;
  AuthSecondaryButton* register_;
};
