/*
 * Accepts connections on a port the system picks, gathers bytes until a whole request is in,
 * records it and hands it to the handler, whose Response decides what goes back and when. accept()
 * wires up the socket's signals, parse() tells whether the request is complete, and respond()
 * writes and closes. The buffer and the answered flag belong to one connection and are kept alive
 * by its slots, while the request list and the abandoned count belong to the server. All of it
 * runs from signals, so the thread needs a running event loop for an answer to come.
 */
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

  // Gives the first match when a name is repeated; nullopt tells a missing header from one that is
  // present but empty.
  [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
      if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
  }
};

// With hang set the other fields are not looked at, and the connection stays open until the peer
// closes it.
struct Response {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;
  bool hang = false;  // never answer
  // The Content-Length sent, when it is not the body's own: more than the body
  // announces a transfer that is cut short when the connection closes.
  std::optional<qint64> announcedLength;
};

class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    server_ = std::make_unique<QTcpServer>();
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("fake server cannot listen");
    // The slot captures this, so the object has to stay where it was built for as long as the
    // server runs.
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
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (auto* socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      auto answered = std::make_shared<bool>(false);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
        buffer->append(socket->readAll());
        // A request can arrive in several pieces; parsing starts again from the first byte each
        // time until it is all there.
        if (auto request = parse(*buffer)) {
          buffer->clear();
          requests_.push_back(*request);
          respond(socket, handler_(*request), answered);
        }
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, answered] {
        // respond() sets the flag before it closes, so a normal end is not counted, but a peer
        // that leaves during a hang or a delay is.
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
    // Splitting at the newline leaves a carriage return on the line, which trimmed() takes off;
    // value() gives an empty array where a part is absent.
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
    // Four is the length of the blank-line separator: with end at 50 and a Content-Length of 10,
    // nothing is returned before 64 bytes are in.
    if (data.size() < end + 4 + length) return std::nullopt;
    request.body = data.mid(end + 4, length);
    return request;
  }

  void respond(QTcpSocket* socket, Response response, std::shared_ptr<bool> answered) {
    if (response.hang) return;
    auto write = [socket, response, answered] {
      QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
      for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
      out += "Content-Length: " + QByteArray::number(response.announcedLength.value_or(response.body.size())) + "\r\nConnection: close\r\n\r\n";
      out += response.body;
      *answered = true;
      socket->write(out);
      socket->disconnectFromHost();
    };
    // With the socket as its context, the timer's call is dropped if the socket is destroyed
    // first.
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

// `bytes` as a gzip member (RFC 1952), for answers sent with "Content-Encoding: gzip".
inline QByteArray gzip(const QByteArray& bytes) {
  quint32 table[256];
  for (quint32 i = 0; i < 256; ++i) {
    quint32 c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  quint32 crc = 0xFFFFFFFFU;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
  crc ^= 0xFFFFFFFFU;
  // qCompress: four bytes of length, then a zlib stream (two bytes of header,
  // the deflate data, four of Adler-32).
  const QByteArray zlib = qCompress(bytes, 9).mid(4);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  QByteArray out("\x1f\x8b\x08\0\0\0\0\0\x02\xff", 10);
  out += zlib.mid(2, zlib.size() - 6);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xFF);
  // The least significant byte goes first, as for the CRC: a size of 300 is written as 2C 01 00
  // 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<quint32>(bytes.size()) >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace fake
