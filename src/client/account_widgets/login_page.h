/*
 * Declares a widget that keeps a login form object beside the fields, buttons and banner of its
 * page. The caller passes a callback that returns a coroutine task and may replace the form's
 * steps. The public accessors hand out the page's own pointers; sync() and the two coroutines stay
 * private.
 */
#pragma once

// The account module's sign-in page, shown by the gate while nobody is logged
// in. It opens the registration and password reset pages above the gate.

#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "account_widgets/auth_forms.h"

class AuthInput;
class AccountBanner;
class AccountButton;
class AuthEyeButton;
class AuthTextButton;

class LoginPage final : public QWidget {
  Q_OBJECT
 public:
  using OnLoginSuccess = std::function<QCoro::Task<>()>;
  explicit LoginPage(OnLoginSuccess onLoginSuccess, AuthFormSteps steps = AuthFormSteps::defaults(),
                     QWidget* parent = nullptr);

  [[nodiscard]] LoginForm* form() const { return form_; }
  [[nodiscard]] AuthInput* emailField() const { return email_; }
  [[nodiscard]] AuthInput* passwordField() const { return password_; }
  [[nodiscard]] AccountButton* loginButton() const { return login_; }
  [[nodiscard]] AccountBanner* banner() const { return banner_; }
  [[nodiscard]] AuthTextButton* forgotLink() const { return forgot_; }
  [[nodiscard]] AccountButton* registerButton() const { return register_; }

 private:
  void sync();
  QCoro::Task<> openRegister();
  QCoro::Task<> openReset();

  OnLoginSuccess onLoginSuccess_;
  AuthFormSteps steps_;
  // None of these pointers has a default value, so the constructor has to set each one before an
  // accessor reads it.
  LoginForm* form_;
  AccountBanner* banner_;
  AuthInput* email_;
  AuthEyeButton* eye_;
  AuthInput* password_;
  AuthTextButton* forgot_;
  AccountButton* login_;
  AccountButton* register_;
};
