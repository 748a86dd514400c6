/*
 * Runs one HTTP exchange and folds its end into an Outcome. send starts the request on the shared
 * client, caps the body, lets two timers abort it, waits for the end and then sorts the result in
 * a fixed order: too large, timed out or cancelled, replied, failed. A non-zero status marks a
 * reply, even one with an HTTP error, so the paths that end in a transport failure leave or reset
 * the status to 0. failureText turns such an outcome into the user's wording.
 */
#include "account/api/http_call.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "common/http_overrides.h"
#include "common/reply_wait.h"
#include "base/url_safety.h"
#include "l10n/reason_texts.h"

namespace accel_http {

namespace {

// The reply may still be delivering a signal when its owner lets go, so it is deleted later from
// the event loop, as Qt asks.
struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply) reply->deleteLater();
  }
};

bool isConnectionFailure(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
      return true;
    default:
      return false;
  }
}

// A size in the largest whole unit: "64 MiB".
QString sizeText(qint64 bytes) {
  // Only exact multiples move up a unit: 65536 becomes 64 KiB, while 1536 stays in bytes because
  // the whole division would lose the half.
  constexpr qint64 kKiB = 1024;
  constexpr qint64 kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return QStringLiteral("%1 MiB").arg(bytes / kMiB);
  if (bytes >= kKiB && bytes % kKiB == 0) return QStringLiteral("%1 KiB").arg(bytes / kKiB);
  return QStringLiteral("%1 字节").arg(bytes);
}

// The kind of a failure that is neither a time-out nor a lost connection.
QString otherFailure(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("安全连接失败");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
      return QStringLiteral("重定向被拒绝");
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("请求已取消");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
      return QStringLiteral("协议错误");
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProxyTimeoutError:
      return QStringLiteral("代理服务器错误");
    default:
      return QStringLiteral("未知错误");
  }
}

QString redacted(const QNetworkReply& reply, const QUrl& url) {
  auto text = reply.errorString();
  const auto safe = safeUrlForLog(url);
  // The error text may quote the address in more than one spelling; each of these forms is
  // replaced by the redacted one.
  for (const auto& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
    if (!form.isEmpty()) text.replace(form, safe);
  return text;
}

}  // namespace

QString failureText(const Outcome& outcome) {
  switch (outcome.failure) {
    case Outcome::Failure::timeout:
      return QStringLiteral("网络连接超时");
    case Outcome::Failure::connection:
      return QStringLiteral("网络连接失败");
    case Outcome::Failure::tooLarge:
      return QStringLiteral("请求出错: 回复超过 %1，已停止接收").arg(sizeText(outcome.maxBytes));
    case Outcome::Failure::none:
    case Outcome::Failure::other:
      break;
  }
  return QStringLiteral("请求出错: ") + otherFailure(outcome.error);
}

QNetworkAccessManager& client() {
  // The application owns the client through the parent link. The QPointer turns null when the
  // client is destroyed, so a later call makes a new one instead of using a dead pointer.
  static QPointer<QNetworkAccessManager> instance;
  if (!instance) {
    auto made = norvaleHttpOverrides().createHttpClient();
    made->setParent(QCoreApplication::instance());
    instance = made.release();
  }
  return *instance;
}

QCoro::Task<Outcome> send(QNetworkRequest request, QByteArray verb, QByteArray body, Limits limits) {
  const auto url = request.url();
  // A caller that carries a secret sets a stricter policy of its own.
  if (!request.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid())
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
      verb == "GET" ? client().get(request) : client().sendCustomRequest(request, verb, body));
  const auto tooLarge = capDownloadSize(reply.get(), limits.maxBytes);

  // Both limits abort the reply themselves, so a time-out is told apart from a cancel.
  bool timedOut = false;
  // abort() ends the reply with the same error as a cancel, so the flag is set first to tell them
  // apart. The flag lives in this coroutine's frame, as do the timers, which are stopped once the
  // wait is over.
  const auto expire = [&timedOut, raw = reply.get()] {
    timedOut = true;
    raw->abort();
  };
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply.get(), expire);
  // This timer is never restarted, the idle one at each sign of progress: with limits of 30 and 90
  // seconds, a reply that sends a piece every 20 seconds is still ended at 90.
  deadline.start(limits.total);
  QTimer idle;
  idle.setSingleShot(true);
  QObject::connect(&idle, &QTimer::timeout, reply.get(), expire);
  idle.start(limits.inactivity);
  const auto moved = [&idle] { idle.start(); };
  QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &idle, moved);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle, moved);
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &idle, moved);
  auto finished = waitForFinished(reply.get());
  co_await std::move(finished);
  deadline.stop();
  idle.stop();

  Outcome outcome;
  // Judged before the reply's own error, so a body stopped for its size is reported with its limit
  // and not as a cancel. The status keeps its default 0, so replied() answers false.
  if (*tooLarge) {
    outcome.failure = Outcome::Failure::tooLarge;
    outcome.errorText = QStringLiteral("the answer is larger than %1 and was stopped").arg(reason_texts::sizeLimit(limits.maxBytes));
    outcome.maxBytes = limits.maxBytes;
    co_return outcome;
  }
  outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const auto error = reply->error();
  outcome.error = error;
  if (timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
    // The headers may have come before the abort; without this reset a half-received answer would
    // count as a reply.
    outcome.status = 0;
    outcome.failure = (timedOut || error == QNetworkReply::TimeoutError) ? Outcome::Failure::timeout
                                                                         : Outcome::Failure::other;
    outcome.errorText = timedOut ? QStringLiteral("timed out") : redacted(*reply, url);
    co_return outcome;
  }
  // Qt reports a status such as 404 as an error too, yet here it is a reply: failure stays none
  // and the caller judges the status.
  if (outcome.status != 0) {
    outcome.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    outcome.body = reply->readAll();
    // A transfer that broke after the status line is no complete reply.
    if (error != QNetworkReply::NoError && outcome.status >= 200 && outcome.status <= 299) {
      outcome.status = 0;
      outcome.failure = Outcome::Failure::connection;
      outcome.errorText = redacted(*reply, url);
    }
    co_return outcome;
  }
  outcome.failure = isConnectionFailure(error) ? Outcome::Failure::connection : Outcome::Failure::other;
  outcome.errorText = redacted(*reply, url);
  co_return outcome;
}

}  // namespace accel_http
