#pragma once

// The three account forms (login, registration, password reset): their
// fields, checks, busy flags, field messages and banners, apart from their
// widgets. A page owns its form, binds its fields to the form's texts and
// draws the form's state; the requests are the flows' (auth/auth_flows.h).

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account_widgets/auth/auth_flows.h"

class CodeCountdown;
class PendingTimer;

// The login page's form.
class LoginForm final : public QObject {
  Q_OBJECT
 public:
  struct Errors {
    std::optional<QString> email;
    std::optional<QString> password;
  };

  LoginForm(AuthFormSteps steps, std::function<QCoro::Task<>()> onLoginSuccess, QObject* parent = nullptr);

  [[nodiscard]] const QString& email() const { return email_; }
  [[nodiscard]] const QString& password() const { return password_; }
  void setEmail(const QString& text);
  void setPassword(const QString& text);
  [[nodiscard]] bool passwordHidden() const { return passwordHidden_; }
  void togglePasswordHidden();
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const Errors& errors() const { return errors_; }
  // Why the page shows (the login expired): in the banner until the user
  // presses sign in (typing leaves it, so the fields stay where they are).
  void showNotice(const QString& text);
  // What the banner says: the last failure, else the notice.
  [[nodiscard]] std::optional<QString> bannerText() const { return error_ ? error_ : notice_; }

  // Runs every field check; sends the login only when all pass.
  QCoro::Task<> handleLogin();

 Q_SIGNALS:
  void changed();

 private:
  void clearError();

  LoginFlow flow_;
  QString email_;
  QString password_;
  bool busy_ = false;
  bool passwordHidden_ = true;
  std::optional<QString> error_;
  std::optional<QString> notice_;
  Errors errors_;
};

// What the registration and reset forms share: the e-mail code and its countdown.
class CodeForm : public QObject {
  Q_OBJECT
 public:
  // The messages under the fields (the reset form has no invitation).
  struct Errors {
    std::optional<QString> email;
    std::optional<QString> code;
    std::optional<QString> password;
    std::optional<QString> confirmation;
    std::optional<QString> invite;
  };

  explicit CodeForm(AuthFormSteps steps, QObject* parent = nullptr);
  ~CodeForm() override;

  [[nodiscard]] bool sending() const { return sending_; }
  [[nodiscard]] int countdown() const;
  [[nodiscard]] QString codeButtonLabel() const;
  [[nodiscard]] bool codeButtonEnabled() const;
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] bool needRecaptcha() const { return needRecaptcha_; }
  [[nodiscard]] const QString& siteKey() const { return siteKey_; }
  [[nodiscard]] const Errors& errors() const { return errors_; }

  // The rows both forms have: typing clears the banner.
  void setEmail(const QString& text);
  void setCode(const QString& text);
  void setPassword(const QString& text);
  void setConfirmation(const QString& text);
  [[nodiscard]] const QString& email() const { return email_; }
  [[nodiscard]] bool passwordHidden() const { return passwordHidden_; }
  [[nodiscard]] bool confirmationHidden() const { return confirmationHidden_; }
  void togglePasswordHidden();
  void toggleConfirmationHidden();

 Q_SIGNALS:
  void changed();
  // The panel sent a code: the next thing to type is that code.
  void codeSent();

 protected:
  QString email_, code_, password_, confirmation_;

  // How a form judges its fields.
  struct Checks {
    // The e-mail field holds the user-name part of a whitelisted address.
    bool emailUserName = false;
    bool codeNeeded = true;
    // The reset's wording ("请输入新密码", "请确认新密码").
    bool newPassword = false;
    QString invite;
    bool inviteForced = false;
  };
  // Checks every field into errors() and shows them; true when all pass.
  bool checkFields(const Checks& checks);

  // Verifies when asked to, then requests a code for `email`; the caller has checked it.
  QCoro::Task<> requestCode(QString email, bool forgetPassword);
  // The human verification the site settings ask for.
  [[nodiscard]] HumanCheck humanCheck() const { return {.needed = needRecaptcha_, .siteKey = siteKey_}; }
  // A flow's end: the banner of a failure (a cancelled verification clears it)
  // and `busy` cleared; a success leaves the banner.
  void finish(const AuthOutcome& outcome, bool& busy);
  void setError(std::optional<QString> error);
  void clearError();
  void changedNow() { Q_EMIT changed(); }

  CodeFlow codeFlow_;
  bool passwordHidden_ = true;
  bool confirmationHidden_ = true;
  bool sending_ = false;
  std::optional<QString> error_;
  bool needRecaptcha_ = false;
  QString siteKey_;
  Errors errors_;
  CodeCountdown* countdown_;
};

class RegisterForm final : public CodeForm {
  Q_OBJECT
 public:
  // `close`: removes the page (after a successful registration).
  RegisterForm(AuthFormSteps steps, std::function<QCoro::Task<>()> onLoginSuccess, std::function<void()> close,
               QObject* parent = nullptr);

  [[nodiscard]] bool configLoading() const { return configLoading_; }
  [[nodiscard]] bool emailVerify() const { return emailVerify_; }
  [[nodiscard]] bool inviteForce() const { return inviteForce_; }
  [[nodiscard]] const std::vector<QString>& whitelist() const { return whitelist_; }
  [[nodiscard]] const std::optional<QString>& suffix() const { return suffix_; }
  void setSuffix(const QString& suffix);

  void setInvite(const QString& text);
  [[nodiscard]] bool registering() const { return registering_; }

  // The guest settings: spinner until they answered (or failed).
  QCoro::Task<> loadSiteConfig();
  [[nodiscard]] QString fullEmail() const;
  QCoro::Task<> sendEmailCode();
  QCoro::Task<> handleRegister();

 private:
  RegisterFlow flow_;
  QString invite_;
  bool registering_ = false;
  bool configLoading_ = true;
  bool emailVerify_ = true;
  bool inviteForce_ = false;
  std::vector<QString> whitelist_;
  std::optional<QString> suffix_;
};

class ResetForm final : public CodeForm {
  Q_OBJECT
 public:
  static constexpr auto kSucceeded = "密码重置成功，请使用新密码登录";

  ResetForm(AuthFormSteps steps, std::function<void()> close, QObject* parent = nullptr);
  ~ResetForm() override;

  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& success() const { return success_; }

  // Human verification from the site settings (fetched without waiting when never loaded).
  void loadRecaptchaConfig();
  QCoro::Task<> sendEmailCode();
  QCoro::Task<> handleResetPassword();

 private:
  void applySettings(const SiteSettings& settings);

  ResetFlow flow_;
  std::function<void()> close_;
  bool busy_ = false;
  std::optional<QString> success_;
  std::unique_ptr<PendingTimer> closing_;
};
