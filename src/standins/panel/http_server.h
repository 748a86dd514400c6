#pragma once

// A small HTTP/1.1 server on 127.0.0.1: one request per connection, bodies by
// Content-Length, answered by a handler now or after a delay.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace panel {

struct HttpRequest {
  QByteArray method;
  QByteArray path;   // without the query
  QByteArray query;  // encoded, without "?"
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
  // A query or form value, decoded; none when missing.
  [[nodiscard]] std::optional<QString> queryValue(const QString& key) const;
  [[nodiscard]] std::optional<QString> formValue(const QString& key) const;
};

struct HttpResponse {
  int status = 200;
  QByteArray contentType = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;
  // More than 0: a body of this many filler bytes follows `body`, then `tail`,
  // written as the peer takes it, with no length announced (the connection's
  // end ends it).
  qint64 fillBytes = 0;
  QByteArray tail;
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit HttpServer(Handler handler);
  bool listen(quint16 port);
  [[nodiscard]] quint16 port() const { return server_.serverPort(); }

 private:
  void accept();

  Handler handler_;
  QTcpServer server_;
};

}  // namespace panel
