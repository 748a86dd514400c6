#pragma once

// The one-off loopback server of a human verification: it serves the page that
// shows the verification checkbox to the user's browser and takes the token
// that the page posts back. One server, one port and one random nonce per
// verification; the page and its callback live under the nonce, so no other
// local program or web page can hand the client a token.
//
//   GET  /<nonce>/           the verification page (200)
//   POST /<nonce>/callback   form field `token`: 200 and the success page, or
//                            400 and an error page when the token is empty
//   anything else            404, empty
//
// The verification service's script host is an installation setting:
//   NORVALE_ACCEL_RECAPTCHA_HOST  (default https://www.google.com)

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

class RecaptchaServer final : public QObject {
  Q_OBJECT
 public:
  // Requests larger than this are refused.
  static constexpr qsizetype kMaxRequestBytes = 64 * 1024;

  explicit RecaptchaServer(QString siteKey, QObject* parent = nullptr);
  ~RecaptchaServer() override;

  // Binds 127.0.0.1 on a port the system picks. Throws std::runtime_error with
  // the reason (a site key that is not one, no free port).
  void start();
  // Stops listening and drops every open connection.
  void close();

  [[nodiscard]] quint16 port() const;
  [[nodiscard]] const QString& nonce() const { return nonce_; }
  // http://127.0.0.1:<port>/<nonce>/
  [[nodiscard]] QUrl pageUrl() const;

  // Site keys are short texts of letters, digits, "-" and "_".
  [[nodiscard]] static bool isValidSiteKey(const QString& siteKey);
  // The verification page for a callback address and a site key (escaped where embedded).
  [[nodiscard]] static QByteArray verificationPage(const QUrl& callbackUrl, const QString& siteKey,
                                                   const QString& scriptHost);
  [[nodiscard]] static QByteArray successPage();
  [[nodiscard]] static QByteArray errorPage();
  // The script host in force (the setting, else the default).
  [[nodiscard]] static QString scriptHost();

 Q_SIGNALS:
  // A non-empty token arrived.
  void tokenReceived(const QString& token);

 private:
  void accept();
  void read(QTcpSocket* socket);

  QString siteKey_;
  QString nonce_;
  QTcpServer* server_ = nullptr;
};
