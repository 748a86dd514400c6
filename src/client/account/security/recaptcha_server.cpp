/*
 * Serves a verification page on the loopback address and passes on the token the browser posts
 * back. Each connection collects bytes until parse finds a whole request, gets one answer and is
 * closed. The nonce in the path ties page and callback to this object, and the port comes from the
 * running listener, so start must come before pageUrl is used. An accepted token is emitted only
 * after its connection has closed.
 */
#include "account/security/recaptcha_server.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/url_safety.h"

namespace {

constexpr auto kDefaultScriptHost = "https://www.google.com";
// A connection that has not sent its whole request by then is dropped.
constexpr std::chrono::seconds kRequestLimit{15};
constexpr int kNonceBytes = 16;

// The content type is held in lower case, so the comparison in accept needs no case handling.
struct RecaptchaRequest {
  QByteArray method;
  QByteArray path;
  QByteArray contentType;
  QByteArray body;
};

// The request once its head and body are complete; none while bytes are
// missing. Throws for a request that can never be served.
std::optional<RecaptchaRequest> parse(const QByteArray& buffer) {
  const auto headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    // Without this limit a client that never ends its head could make the buffer grow until the
    // time limit.
    if (buffer.size() > RecaptchaServer::kMaxRequestBytes) throw std::runtime_error("head too large");
    return std::nullopt;
  }
  // Splitting at the line feed leaves a carriage return at the end of each line but the last,
  // which the trimming below removes.
  const auto lines = buffer.left(headEnd).split('\n');
  const auto requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() != 3) throw std::runtime_error("bad request line");
  RecaptchaRequest request;
  request.method = requestLine[0];
  request.path = requestLine[1];
  // Stays 0 without a Content-Length header, so a plain GET is complete as soon as its head is.
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].indexOf(':');
    if (colon <= 0) continue;
    const auto name = lines[i].left(colon).trimmed().toLower();
    const auto value = lines[i].mid(colon + 1).trimmed();
    if (name == "content-length") {
      bool ok = false;
      length = value.toLongLong(&ok);
      // The upper bound also keeps the sum of head and body length below from overflowing.
      if (!ok || length < 0 || length > RecaptchaServer::kMaxRequestBytes) throw std::runtime_error("bad length");
    } else if (name == "content-type") {
      request.contentType = value.toLower();
    } else if (name == "transfer-encoding") {
      throw std::runtime_error("chunked bodies are not taken");
    }
  }
  const auto bodyStart = headEnd + 4;
  // Not an error: the caller keeps the buffer and parses again from the start when more bytes
  // arrive.
  if (buffer.size() < bodyStart + length) return std::nullopt;
  request.body = buffer.mid(bodyStart, length);
  return request;
}

// The value of `key` in a form-encoded body ("+" is a blank); empty when missing.
QString formValue(const QByteArray& body, const QByteArray& key) {
  for (const auto& pair : body.split('&')) {
    const auto equals = pair.indexOf('=');
    const QByteArray name = equals < 0 ? pair : pair.left(equals);
    // Plus signs become blanks before percent-decoding, so an encoded plus survives: "a%2Bb+c"
    // reads as "a+b c".
    if (QUrl::fromPercentEncoding(QByteArray(name).replace('+', ' ')).toUtf8() != key) continue;
    if (equals < 0) return {};
    return QUrl::fromPercentEncoding(pair.mid(equals + 1).replace('+', ' '));
  }
  return {};
}

// A JavaScript string literal that cannot end the script element it stands in.
QString jsString(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    const auto u = c.unicode();
    if (u == '"' || u == '\\' || u == '<' || u == '>' || u == '&' || u == '\'' || u < 0x20 || u == 0x2028 ||
        u == 0x2029) {
      out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out + QLatin1Char('"');
}

QByteArray answer(int status, const QByteArray& reason, const QByteArray& body, bool html) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  if (html) out += "Content-Type: text/html; charset=utf-8\r\n";
  // The size is counted in bytes of the encoded body, not in characters, so Chinese text is not
  // cut short.
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return out + body;
}

QString randomNonce() {
  QByteArray bytes(kNonceBytes, Qt::Uninitialized);
  // Filled as four 32-bit words from the system's generator, so kNonceBytes must stay a multiple
  // of 4. The 16 bytes become 32 hex digits, which need no escaping in a path.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kNonceBytes / 4);
  return QString::fromLatin1(bytes.toHex());
}

// The texts are inserted as raw HTML, which lets the mark be a character entity. Pass only fixed
// UTF-8 literals, because nothing is escaped here.
QByteArray resultPage(const char* title, const char* mark, const char* heading, const char* line, bool ok) {
  const QByteArray colour = ok ? "#22c55e" : "#ef4444";
  return QByteArray(
             "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>") +
         title +
         "</title><style>body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
         "background:#f3f4f6;font-family:system-ui,sans-serif}.card{background:#fff;border-radius:16px;"
         "padding:40px 32px;box-shadow:0 4px 24px rgba(0,0,0,.08);text-align:center;max-width:360px}"
         ".mark{font-size:64px;line-height:1;color:" +
         colour + "}h1{font-size:22px;margin:16px 0 8px;color:" + colour +
         "}p{color:#6b7280;font-size:14px;margin:0}</style></head><body><div class=\"card\"><div class=\"mark\">" +
         mark + "</div><h1>" + heading + "</h1><p>" + line + "</p></div></body></html>";
}

}  // namespace

// The nonce is drawn once per object, so a second start keeps it while the port may change.
RecaptchaServer::RecaptchaServer(QString siteKey, QObject* parent)
    : QObject(parent), siteKey_(std::move(siteKey)), nonce_(randomNonce()) {}

RecaptchaServer::~RecaptchaServer() { close(); }

bool RecaptchaServer::isValidSiteKey(const QString& siteKey) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"));
  return pattern.match(siteKey).hasMatch();
}

QString RecaptchaServer::scriptHost() {
  const auto configured = qEnvironmentVariable("NORVALE_ACCEL_RECAPTCHA_HOST").trimmed();
  // A setting that is empty or not an HTTP address falls back to the default host.
  if (!configured.isEmpty() && isHttpUrl(configured)) {
    QString host = configured;
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
  }
  return QString::fromLatin1(kDefaultScriptHost);
}

void RecaptchaServer::start() {
  if (!isValidSiteKey(siteKey_)) throw std::runtime_error("站点密钥无效");
  // Drops an earlier listener, so start can be called again without leaving a second port open.
  close();
  server_ = new QTcpServer(this);
  // Port 0 lets the system choose a free one, which port() then reports.
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    // The reason is copied out first because the server that holds it is deleted next.
    const auto reason = server_->errorString();
    delete server_;
    server_ = nullptr;
    throw std::runtime_error(reason.toStdString());
  }
  connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

// May be called repeatedly, as the destructor and the flow both do. The sockets are found because
// accept makes them children of the server. Aborting one only schedules its deletion, so the list
// stays valid during the loop.
void RecaptchaServer::close() {
  if (!server_) return;
  server_->close();
  for (auto* socket : server_->findChildren<QTcpSocket*>()) socket->abort();
  delete server_;
  server_ = nullptr;
}

quint16 RecaptchaServer::port() const { return server_ ? server_->serverPort() : 0; }

QUrl RecaptchaServer::pageUrl() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/%2/").arg(port()).arg(nonce_));
}

void RecaptchaServer::accept() {
  // One newConnection signal can stand for several waiting connections, so the queue is emptied
  // each time.
  while (auto* socket = server_->nextPendingConnection()) {
    // The server owns its connections, so closing it drops them.
    socket->setParent(server_);
    // A request may arrive in several pieces. The buffer is shared with the handler and lives as
    // long as that connection does.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      std::optional<RecaptchaRequest> request;
      try {
        request = parse(*buffer);
      } catch (const std::exception&) {
        socket->write(answer(400, "Bad Request", {}, false));
        socket->disconnectFromHost();
        return;
      }
      if (!request) return;
      buffer->clear();
      // One connection gets one answer, so bytes that follow the request do not start a second
      // one.
      disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
      // The path must match exactly: even a query string after it leads to the 404 below.
      const QByteArray prefix = '/' + nonce_.toLatin1() + '/';
      QByteArray reply;
      std::optional<QString> token;
      if (request->method == "GET" && request->path == prefix) {
        // Built from the current port, so the page posts back to the very listener that served it.
        const QUrl callback(QStringLiteral("http://127.0.0.1:%1/%2/callback").arg(port()).arg(nonce_));
        reply = answer(200, "OK", verificationPage(callback, siteKey_, scriptHost()), true);
      } else if (request->method == "POST" && request->path == prefix + "callback" &&
                 request->contentType.startsWith("application/x-www-form-urlencoded")) {
        const QString value = formValue(request->body, "token");
        if (value.isEmpty()) {
          reply = answer(400, "Bad Request", errorPage(), true);
        } else {
          reply = answer(200, "OK", successPage(), true);
          token = value;
        }
      } else {
        reply = answer(404, "Not Found", {}, false);
      }
      // The token is handed on once the browser has its answer (whoever takes it
      // may close this server), and queued, out of the socket's own signal.
      if (token) {
        connect(socket, &QTcpSocket::disconnected, this, [this, value = *token] { Q_EMIT tokenReceived(value); },
                Qt::QueuedConnection);
      }
      socket->write(reply);
      // Closes only after the pending reply has been written, so the disconnected signal that
      // releases the token follows the answer.
      socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the timer's context, so nothing fires once it has been deleted. The limit
    // counts from acceptance, not from the last byte received.
    QTimer::singleShot(kRequestLimit, socket, [socket] { socket->abort(); });
  }
}

QByteArray RecaptchaServer::verificationPage(const QUrl& callbackUrl, const QString& siteKey,
                                             const QString& scriptHost) {
  // This value stands in an HTML attribute and needs HTML escaping, while the other two stand in a
  // script and go through jsString.
  const QString script = (scriptHost + QStringLiteral("/recaptcha/api.js?render=explicit")).toHtmlEscaped();
  QString page = QStringLiteral(
      "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>人机验证</title>"
      "<style>body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
      "background:#f3f4f6;font-family:system-ui,sans-serif}.card{background:#fff;border-radius:16px;"
      "padding:32px;box-shadow:0 4px 24px rgba(0,0,0,.08);text-align:center}h1{font-size:20px;margin:0 0 24px;"
      "color:#111827}#recaptcha-container{display:inline-block}p{color:#6b7280;font-size:14px;margin:24px 0 0}"
      "</style><script src=\"%1\" async defer></script></head><body><div class=\"card\"><h1>请完成人机验证</h1>"
      "<div id=\"recaptcha-container\"></div><p>验证完成后将自动返回应用</p></div><script>"
      "(function(){var siteKey=%2;var callbackUrl=%3;"
      "function send(token){var x=new XMLHttpRequest();x.open('POST',callbackUrl,true);"
      "x.setRequestHeader('Content-Type','application/x-www-form-urlencoded');"
      "x.onload=function(){document.open();document.write(x.responseText);document.close();};"
      "x.send('token='+encodeURIComponent(token));}"
      "function render(){if(window.grecaptcha&&typeof grecaptcha.render==='function'){"
      "grecaptcha.render('recaptcha-container',{sitekey:siteKey,callback:send});}else{setTimeout(render,100);}}"
      "render();})();</script></body></html>");
  // The three values are filled in by one call, so a "%2" inside one of them is not taken for a
  // placeholder. In the page, render retries every 100 ms until the asynchronously loaded script
  // is ready, and the reply to the posted token replaces the document.
  return page.arg(script, jsString(siteKey), jsString(callbackUrl.toString())).toUtf8();
}

QByteArray RecaptchaServer::successPage() {
  return resultPage("验证成功", "&#10004;", "验证成功", "请返回应用继续操作，可以关闭此页面。", true);
}

QByteArray RecaptchaServer::errorPage() {
  return resultPage("验证失败", "&#10008;", "验证失败", "未收到验证结果，请返回应用重试。", false);
}
