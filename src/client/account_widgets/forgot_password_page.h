#pragma once

// The password reset page, opened above the gate by the login page: a code to
// the account's e-mail, then a new password. It closes itself two seconds after
// a success and never logs the user in.

#include <QWidget>

#include "account_widgets/auth_forms.h"

class AuthInput;
class AccountBanner;
class AccountButton;
class AuthTextButton;

class ForgotPasswordPage final : public QWidget {
  Q_OBJECT
 public:
  explicit ForgotPasswordPage(AuthFormSteps steps = AuthFormSteps::defaults(), QWidget* parent = nullptr);

  [[nodiscard]] ResetForm* form() const { return form_; }
  [[nodiscard]] AuthInput* field(const QString& name) const;
  [[nodiscard]] AuthTextButton* codeButton() const { return codeButton_; }
  [[nodiscard]] AccountButton* resetButton() const { return reset_; }
  [[nodiscard]] AccountBanner* banner() const { return banner_; }
  [[nodiscard]] AccountBanner* successBanner() const { return success_; }

 private:
  void sync();
  void close();

  ResetForm* form_;
  AccountBanner* success_;
  AccountBanner* banner_;
  AuthTextButton* codeButton_;
  AccountButton* reset_;
};
