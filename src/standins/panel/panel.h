#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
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
  // What a checkout does: pay the order at once, or leave it awaiting payment
  // until the demo payment page (or a test hook) pays or cancels it.
  enum class Payment { instant, page };
  Payment payment = Payment::instant;
  // An order still awaiting payment this many seconds after it was made is
  // cancelled by the panel, as a real panel closes unpaid orders; 0: never.
  int orderExpirySeconds = 0;
  // Seconds since 1970 for new orders and their expiry; tests set their own.
  std::function<long long()> clock;
};

// "instant" or "page"; none for another text.
[[nodiscard]] std::optional<Options::Payment> paymentFromText(const QString& text);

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
  // The test hooks under /_standin/.
  HttpResponse standIn(const HttpRequest& request);
  // The demo payment page under /pay/.
  HttpResponse payment(const HttpRequest& request);
  // Cancels the orders that waited too long for their payment.
  void expireOrders();
  [[nodiscard]] long long now() const;

  Options options_;
  Accounts accounts_;
  std::vector<Json> recorded_;
  // What a test set for a path: an answer in place of the panel's own, or
  // the panel's own answer late.
  struct SetAnswer {
    std::optional<HttpResponse> replacement;
    int delayMs = 0;
  };
  std::map<QByteArray, SetAnswer> answers_;
  long long nextTicketId_ = 2;
  HttpServer server_;
};

}  // namespace panel
