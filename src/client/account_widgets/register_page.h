#pragma once

// The registration page, opened above the gate by the login page. Its form
// follows the panel's guest settings: a domain chooser for a whitelist, the
// e-mail code with its countdown, a forced invitation, human verification.

#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "account_widgets/auth_forms.h"

class AuthInput;
class AccountBanner;
class AccountButton;
class AuthTextButton;
class CommonPopupBox;
class QStackedLayout;

class RegisterPage final : public QWidget {
  Q_OBJECT
 public:
  RegisterPage(std::function<QCoro::Task<>()> onLoginSuccess, AuthFormSteps steps = AuthFormSteps::defaults(),
               QWidget* parent = nullptr);

  [[nodiscard]] RegisterForm* form() const { return form_; }
  // Null until the guest settings are known.
  [[nodiscard]] AuthInput* field(const QString& name) const;
  [[nodiscard]] AuthTextButton* codeButton() const { return codeButton_; }
  [[nodiscard]] AccountButton* registerButton() const { return register_; }
  [[nodiscard]] AccountBanner* banner() const { return banner_; }
  // The domain chooser of a whitelist: a chip that opens a menu of the domains.
  [[nodiscard]] CommonPopupBox* suffixChooser() const { return suffix_; }

 private:
  void buildForm();
  void sync();
  void close();

  RegisterForm* form_;
  QStackedLayout* stack_;
  AccountBanner* banner_ = nullptr;
  AuthTextButton* codeButton_ = nullptr;
  AccountButton* register_ = nullptr;
  CommonPopupBox* suffix_ = nullptr;
};
