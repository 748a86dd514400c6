#pragma once

// The human-verification dialog: it binds the one-off loopback server, opens
// its page in the system browser and waits for the token or "取消". A tap
// outside does not close it; a back request cancels it. The server closes with
// the dialog.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "account/security/recaptcha_result.h"
#include "account_widgets/auth_forms.h"

class RecaptchaFlow;
class CircularProgressIndicator;
class ThemedLabel;

class RecaptchaDialog final : public QWidget {
  Q_OBJECT
 public:
  explicit RecaptchaDialog(QString siteKey, QWidget* parent = nullptr);
  [[nodiscard]] RecaptchaFlow* flow() const { return flow_; }

 private:
  void sync();

  RecaptchaFlow* flow_;
  CircularProgressIndicator* spinner_;
  ThemedLabel* waiting_;
  ThemedLabel* error_;
};

// Opens the dialog over `context`'s navigator and yields how it ended: the
// cancelled result when it closed without one.
QCoro::Task<RecaptchaResult> showRecaptchaDialog(QWidget* context, QString siteKey);

// The steps of a form on `page`, completed where unset: the verification
// dialog over the page and the message bar after a code was sent.
[[nodiscard]] AuthFormSteps withPageDialogs(AuthFormSteps steps, QWidget* page);
