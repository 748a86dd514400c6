/*
 * Serves HTTP on the local host, one answer per connection. accept() gives each socket its own
 * buffer, appends whatever arrives and calls parse() until a complete request is there, then hands
 * it to the handler. The response is written at once or by a timer, and the connection closes
 * after it. Large filler bodies go through pumpFiller(), which keeps memory use low by writing
 * only as the socket drains.
 */
#include "http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace panel {

namespace {

constexpr qsizetype kMaxRequestBytes = 4 << 20;
constexpr qint64 kFillChunk = 1 << 20;

// Writes `left` filler bytes and then `tail` as the socket drains, then closes it.
void pumpFiller(QTcpSocket* socket, qint64 left, QByteArray tail) {
  // Shared because connect() stores its own copy of the lambda, and both copies must count down
  // the same number.
  auto remaining = std::make_shared<qint64>(left);
  auto pump = [socket, remaining, tail] {
    // Tops up only while less than 1 MiB is pending, so less than 2 MiB is queued at a time. A 2.5
    // MiB filler goes out as chunks of 1, 1 and 0.5 MiB.
    while (*remaining > 0 && socket->bytesToWrite() < kFillChunk) {
      const auto chunk = std::min(kFillChunk, *remaining);
      socket->write(QByteArray(static_cast<qsizetype>(chunk), 'x'));
      *remaining -= chunk;
    }
    // The count moves on to -1 so that bytesWritten signals caused by the tail do not send it
    // again. disconnectFromHost() still flushes what is queued.
    if (*remaining == 0) {
      *remaining = -1;
      socket->write(tail);
      socket->disconnectFromHost();
    }
  };
  QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
  pump();
}

// The first match wins. For "a&b=x+y%2Bz", "a" gives an empty string, "b" gives "x y+z" and "c"
// gives none.
std::optional<QString> valueIn(const QByteArray& encoded, const QString& key) {
  for (const auto& pair : encoded.split('&')) {
    const auto equals = pair.indexOf('=');
    const auto name = QUrl::fromPercentEncoding(pair.left(equals < 0 ? pair.size() : equals));
    if (name != key) continue;
    if (equals < 0) return QString();
    auto value = pair.mid(equals + 1);
    value.replace('+', ' ');
    return QUrl::fromPercentEncoding(value);
  }
  return std::nullopt;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The request at the start of `data`, or none while it is incomplete.
std::optional<HttpRequest> parse(const QByteArray& data) {
  const auto end = data.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  const auto lines = data.left(end).split('\n');
  HttpRequest request;
  // value() yields an empty array for an absent part, so a short request line leaves fields empty
  // instead of reading out of range.
  const auto first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  const auto target = first.value(1);
  const auto mark = target.indexOf('?');
  request.path = mark < 0 ? target : target.left(mark);
  request.query = mark < 0 ? QByteArray() : target.mid(mark + 1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    const auto key = lines[i].left(colon).trimmed();
    const auto value = lines[i].mid(colon + 1).trimmed();
    request.headers.append({key, value});
    if (key.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
  }
  // The 4 is the blank line's "\r\n\r\n": with the headers ending at 40 and a length of 10, 54
  // bytes must have arrived.
  if (data.size() < end + 4 + length) return std::nullopt;
  request.body = data.mid(end + 4, length);
  return request;
}

}  // namespace

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

std::optional<QString> HttpRequest::queryValue(const QString& key) const { return valueIn(query, key); }
std::optional<QString> HttpRequest::formValue(const QString& key) const { return valueIn(body, key); }

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  // The lambda holds this, so the HttpServer must stay at its address while server_ can signal.
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
}

bool HttpServer::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

void HttpServer::accept() {
  // One signal may stand for several waiting connections, so the loop takes them all.
  while (auto* socket = server_.nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxRequestBytes) {
        socket->abort();
        return;
      }
      const auto request = parse(*buffer);
      if (!request) return;
      // Emptied before answering, so bytes arriving during a delay do not trigger the same request
      // again.
      buffer->clear();
      const auto response = handler_(*request);
      // Copies the response, since a delayed write runs after this slot has returned.
      auto write = [socket, response] {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        if (!response.contentType.isEmpty()) out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
        if (response.fillBytes > 0) {
          out += "Connection: close\r\n\r\n" + response.body;
          socket->write(out);
          pumpFiller(socket, response.fillBytes, response.tail);
          return;
        }
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
      };
      if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, write);
      else
        write();
    });
  }
}

}  // namespace panel
