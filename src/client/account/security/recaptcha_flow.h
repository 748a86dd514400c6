#pragma once

// One human verification, as its dialog runs it: the loopback server bound,
// its page opened in the default browser, then waiting for the token or the
// user. The server lives exactly as long as the flow.

#include <QObject>
#include <QString>
#include <optional>

#include "account/security/recaptcha_result.h"

class RecaptchaServer;

class RecaptchaFlow final : public QObject {
  Q_OBJECT
 public:
  explicit RecaptchaFlow(QString siteKey, QObject* parent = nullptr);
  ~RecaptchaFlow() override;

  // Binds the server and opens its page; a failure shows as the error.
  void start();
  // The user gave up: ends with the cancelled result.
  void cancel();

  [[nodiscard]] bool waiting() const { return waiting_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<RecaptchaResult>& result() const { return result_; }
  [[nodiscard]] RecaptchaServer* server() const { return server_; }

 Q_SIGNALS:
  void changed();
  // Once, with the token or the cancel.
  void finished(const RecaptchaResult& result);

 private:
  void finish(RecaptchaResult result);

  RecaptchaServer* server_;
  bool waiting_ = true;
  std::optional<QString> error_;
  std::optional<RecaptchaResult> result_;
};
