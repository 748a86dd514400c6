#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: one request per connection,
// answered by a handler, optionally late or never.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fake {

struct Request {
  QByteArray method;
  QByteArray target;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
      if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
  }
};

struct Response {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;
  bool hang = false;  // never answer
};

class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    server_ = std::make_unique<QTcpServer>();
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("fake server cannot listen");
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
  }

  [[nodiscard]] quint16 port() const { return server_->serverPort(); }
  [[nodiscard]] QUrl url(const QString& pathAndQuery = QStringLiteral("/"), const QString& host = QStringLiteral("127.0.0.1")) const {
    return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(pathAndQuery));
  }
  [[nodiscard]] const std::vector<Request>& requests() const { return requests_; }
  // Connections closed by the peer before an answer was written.
  [[nodiscard]] int abandoned() const { return abandoned_; }

 private:
  void accept() {
    while (auto* socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      auto answered = std::make_shared<bool>(false);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
        buffer->append(socket->readAll());
        if (auto request = parse(*buffer)) {
          buffer->clear();
          requests_.push_back(*request);
          respond(socket, handler_(*request), answered);
        }
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, answered] {
        if (!*answered) ++abandoned_;
        socket->deleteLater();
      });
    }
  }

  static std::optional<Request> parse(const QByteArray& data) {
    const auto end = data.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const auto lines = data.left(end).split('\n');
    Request request;
    const auto first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const auto colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const auto key = lines[i].left(colon).trimmed();
      const auto value = lines[i].mid(colon + 1).trimmed();
      request.headers.append({key, value});
      if (key.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    if (data.size() < end + 4 + length) return std::nullopt;
    request.body = data.mid(end + 4, length);
    return request;
  }

  void respond(QTcpSocket* socket, Response response, std::shared_ptr<bool> answered) {
    if (response.hang) return;
    auto write = [socket, response, answered] {
      QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
      for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
      out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
      out += response.body;
      *answered = true;
      socket->write(out);
      socket->disconnectFromHost();
    };
    if (response.delayMs > 0)
      QTimer::singleShot(response.delayMs, socket, write);
    else
      write();
  }

  Handler handler_;
  std::unique_ptr<QTcpServer> server_;
  std::vector<Request> requests_;
  int abandoned_ = 0;
};

inline Response text(QByteArray body, int status = 200) { return Response{status, {}, std::move(body)}; }

}  // namespace fake
