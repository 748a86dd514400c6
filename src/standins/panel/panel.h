#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "demo_account.h"
#include "http_server.h"

namespace panel {

struct Options {
  // plain, base64, encrypted or base64-encrypted: the form of /web-config_tg.json.
  QString configForm = QStringLiteral("plain");
  // The configuration's private key (Base64); needed by the enciphered forms.
  QString privateKey;
  // Subscription downloads of the first address wait this long (the race).
  int slowSubscriptionMs = 300;
};

class Panel {
 public:
  explicit Panel(Options options);

  bool listen(quint16 port);
  [[nodiscard]] quint16 port() const { return server_.port(); }
  [[nodiscard]] QString baseUrl() const;

  HttpResponse handle(const HttpRequest& request);

  // The remote configuration in a form.
  [[nodiscard]] HttpResponse remoteConfig(const QString& form) const;

 private:
  HttpResponse route(const HttpRequest& request, const Json& body);
  HttpResponse user(const HttpRequest& request, const Json& body, Account& account);

  Options options_;
  Accounts accounts_;
  std::vector<Json> recorded_;
  long long nextTicketId_ = 2;
  HttpServer server_;
};

}  // namespace panel
