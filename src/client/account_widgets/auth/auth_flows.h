#pragma once

// The account forms' requests, apart from their fields and widgets: the
// sign-in with the step that follows it, the panel's guest settings, the human
// verification and the e-mail code, the registration and the password reset.
// Each flow ends in the outcome its form shows; every failure's text is the
// flow's. A call works on a copy of its flow, so a form that goes away while
// it runs leaves the call whole.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "account_widgets/auth/auth_steps.h"

// How a flow ended.
struct AuthOutcome {
  bool succeeded = false;
  // What the banner says after a failure; none for a verification the user cancelled.
  std::optional<QString> error;
};

// The human verification a request asks for (from the guest settings).
struct HumanCheck {
  bool needed = false;
  QString siteKey;
};

// The step after a successful sign-in or registration (the gate's).
using AfterLogin = std::function<QCoro::Task<>()>;

// The sign-in and the step after it as one call: a failure of either ends in
// the same banner.
class LoginFlow {
 public:
  LoginFlow(AuthFormSteps steps, AfterLogin afterLogin);

  [[nodiscard]] QCoro::Task<AuthOutcome> signIn(QString email, QString password) const;

 private:
  static QCoro::Task<AuthOutcome> run(LoginFlow flow, QString email, QString password);

  AuthFormSteps steps_;
  AfterLogin afterLogin_;
};

// What the registration and the reset ask alike: the guest settings and the
// e-mail code behind a human verification. A request is not sent once `owner`
// (the form) is gone.
class CodeFlow {
 public:
  CodeFlow(AuthFormSteps steps, QObject* owner);

  [[nodiscard]] const AuthFormSteps& steps() const { return steps_; }
  // The guest settings as last loaded (the defaults before).
  [[nodiscard]] SiteSettings settings() const;
  // Asks the panel for its guest settings, then answers them; a failed request
  // keeps those loaded before (or the defaults) in force.
  [[nodiscard]] QCoro::Task<SiteSettings> loadSettings() const;
  // Verifies when `check` asks for it, then asks the panel to send a code to `email`.
  [[nodiscard]] QCoro::Task<AuthOutcome> sendCode(QString email, bool forgetPassword,
                                                  HumanCheck check) const;

 protected:
  AuthFormSteps steps_;
  QPointer<QObject> owner_;

 private:
  static QCoro::Task<AuthOutcome> runSendCode(CodeFlow flow, QString email, bool forgetPassword,
                                              HumanCheck check);
};

class RegisterFlow final : public CodeFlow {
 public:
  struct Registration {
    QString email;
    QString password;
    // None when the site verifies no e-mail.
    std::optional<QString> code;
    QString invite;
  };

  // `close` removes the page after a success, while the form lives.
  RegisterFlow(AuthFormSteps steps, QObject* owner, AfterLogin afterLogin,
               std::function<void()> close);

  // Verifies when `check` asks for it (each request gets a token of its own),
  // registers, then closes the page and runs the step after a sign-in.
  [[nodiscard]] QCoro::Task<AuthOutcome> registerAccount(Registration registration,
                                                         HumanCheck check) const;

 private:
  static QCoro::Task<AuthOutcome> run(RegisterFlow flow, Registration registration,
                                      HumanCheck check);

  AfterLogin afterLogin_;
  std::function<void()> close_;
};

class ResetFlow final : public CodeFlow {
 public:
  using CodeFlow::CodeFlow;

  [[nodiscard]] QCoro::Task<AuthOutcome> resetPassword(QString email, QString code,
                                                       QString password) const;

 private:
  static QCoro::Task<AuthOutcome> run(ResetFlow flow, QString email, QString code,
                                      QString password);
};
