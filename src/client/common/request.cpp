#include "common/request.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/url_safety.h"
#include "common/app_path.h"
#include "common/body_unpack.h"
#include "common/completer.h"
#include "common/http_overrides.h"
#include "common/package_info.h"
#include "common/reply_wait.h"
#include "l10n/reason_texts.h"

namespace {

// Replies abandoned by a helper call still end on their own after this long.
constexpr int kAbandonedReplyLimitMs = 30'000;
// The most of a download's body held unread at a time.
constexpr qint64 kDownloadReadPiece = qint64{2} << 20;

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (reply) reply->deleteLater();
  }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

bool isSha256Hex(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
  return pattern.match(text).hasMatch();
}

int statusOf(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The cause of a network failure in the client's words (Qt's own texts are
// English, and may quote the whole address).
QString networkCause(QNetworkReply::NetworkError error) {
  using E = QNetworkReply::NetworkError;
  switch (error) {
    case E::ConnectionRefusedError:
      return reason_texts::connectionRefused();
    case E::RemoteHostClosedError:
      return reason_texts::connectionClosed();
    case E::HostNotFoundError:
      return reason_texts::hostNotFound();
    case E::SslHandshakeFailedError:
      return reason_texts::secureConnectionFailed();
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
      return reason_texts::proxyFailed();
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
      return reason_texts::networkUnavailable();
    default:
      return reason_texts::networkError(static_cast<int>(error));
  }
}

// How much of a body shorter than its announced length arrived, and that
// length; none when the length was not announced or the body is whole.
std::optional<std::pair<qint64, qint64>> cutShort(const QNetworkReply& reply, qint64 alreadyRead) {
  const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
  if (!announced.isValid()) return std::nullopt;
  // A packed body arrives as it was sent (the client asks for the encodings
  // itself and unpacks it once whole), so it is counted in its packed size, as
  // it was announced.
  const qint64 expected = announced.toLongLong();
  const qint64 arrived = alreadyRead + reply.bytesAvailable();
  if (arrived >= expected) return std::nullopt;
  return std::pair{arrived, expected};
}

// The reading of one lookup reply, or none when it is not usable.
std::optional<IpInfo> readLookup(QNetworkReply& reply, IpInfo (*read)(const Json&)) {
  if (reply.error() != QNetworkReply::NoError || statusOf(reply) != 200) return std::nullopt;
  const auto body = reply.readAll();
  if (body.trimmed().isEmpty()) return std::nullopt;
  try {
    const auto json = jsonio::parse(body.toStdString());
    if (!json.is_object()) return std::nullopt;
    return read(json);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<TransferFailure> transferFailure(const QNetworkReply& reply, const QUrl& requested,
                                               const TransferWatch& watch) {
  using Kind = TransferFailure::Kind;
  const QString where = safeUrlForLog(requested);
  if (watch.tooLarge) return TransferFailure{Kind::tooLarge, reason_texts::downloadTooLarge(where, watch.sizeLimit)};
  const auto error = reply.error();
  if (watch.timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
    return TransferFailure{Kind::timedOut, reason_texts::downloadTimedOut(where)};
  if (error == QNetworkReply::NoError) return std::nullopt;
  const int status = statusOf(reply);
  // An error status is an answer of its own; with no status, or after a good
  // one, the transfer broke and the body is not the whole.
  if (status != 0 && (status < 200 || status > 299)) return std::nullopt;
  const QString cause = networkCause(error);
  if (status == 0) return TransferFailure{Kind::broken, reason_texts::downloadFailed(where, cause)};
  if (const auto cut = cutShort(reply, watch.alreadyRead))
    return TransferFailure{Kind::broken, reason_texts::downloadBrokeOffAfter(where, cut->first, cut->second, cause)};
  return TransferFailure{Kind::broken, reason_texts::downloadBrokeOff(where, cause)};
}

UnpackReasons unpackReasons(const QUrl& requested, qint64 sizeLimit) {
  const QString where = safeUrlForLog(requested);
  return {reason_texts::downloadTooLarge(where, sizeLimit), reason_texts::downloadDamaged(where),
          reason_texts::downloadPackedUnasked(where)};
}

std::optional<TransferFailure> unpackedBodyFailure(const UnpackedBody& unpacked, const UnpackReasons& reasons) {
  using Kind = TransferFailure::Kind;
  switch (unpacked.failure) {
    case UnpackedBody::Failure::none:
      return std::nullopt;
    case UnpackedBody::Failure::tooLarge:
      return TransferFailure{Kind::tooLarge, reasons.tooLarge};
    case UnpackedBody::Failure::corrupt:
      return TransferFailure{Kind::unpack, reasons.damaged};
    case UnpackedBody::Failure::unknownEncoding:
      return TransferFailure{Kind::unpack, reasons.unknownEncoding};
  }
  return std::nullopt;
}

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

Request& request() {
  static Request instance;
  return instance;
}

Request::Request()
    : ipLookupServices_(ipLookupServices(configuredIpLookupHosts())),
      helperBaseUrl_(QString::fromLatin1(kHelperBaseUrl)) {}

// Both clients belong to the application object so they end before it does.
QNetworkAccessManager& Request::plainClient() {
  if (!plainClient_) {
    plainClient_ = new QNetworkAccessManager(QCoreApplication::instance());
  }
  return *plainClient_;
}

QNetworkAccessManager& Request::downloadClient() {
  if (!downloadClient_) {
    auto client = norvaleHttpOverrides().createHttpClient();
    client->setParent(QCoreApplication::instance());
    downloadClient_ = client.release();
  }
  return *downloadClient_;
}

QString Request::userAgent() const {
  if (userAgentSource_) {
    const auto ua = userAgentSource_();
    if (!ua.isEmpty()) return ua;
  }
  return PackageInfoExtension::ua();
}

QCoro::Task<Result<IpInfo>> Request::checkIp(std::shared_ptr<CancelToken> cancelToken) {
  using R = Result<IpInfo>;
  if (cancelToken && cancelToken->isCancelled()) co_return R::error(QStringLiteral("cancelled"));
  const auto services = ipLookupServices_;
  if (services.empty()) co_return R::success();

  struct Race {
    std::size_t failures = 0;
    std::size_t total = 0;
    Completer<R> result;
  };
  auto race = std::make_shared<Race>();
  race->total = services.size();
  // Without a caller's token an own one still stops the losers.
  const auto stop = cancelToken ? cancelToken : CancelToken::create();

  for (const auto& service : services) {
    QNetworkRequest lookup(service.url);
    lookup.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kPlainUserAgent));
    auto* reply = plainClient().get(lookup);
    auto timedOut = std::make_shared<bool>(false);
    QTimer::singleShot(limits_.ipLookup, reply, [reply, timedOut] {
      *timedOut = true;
      reply->abort();
    });
    QObject::connect(stop.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, race, timedOut, read = service.read] {
      reply->deleteLater();
      if (auto info = readLookup(*reply, read)) {
        race->result.complete(R::success(*std::move(info)));
        return;
      }
      ++race->failures;
      if (reply->error() == QNetworkReply::OperationCanceledError && !*timedOut)
        race->result.complete(R::error(QStringLiteral("cancelled")));
      if (race->failures >= race->total) race->result.complete(R::success());
    });
  }

  auto settled = race->result.future();
  auto result = co_await std::move(settled);
  stop->cancel();
  co_return result;
}

QCoro::Task<HttpResponse> Request::download(QUrl url, std::shared_ptr<CancelToken> cancelToken) {
  if (!isHttpUrl(url)) throw RequestError(reason_texts::downloadNotHttp().toStdString());
  const auto givenUp = [&] { return RequestError(reason_texts::downloadGivenUp(safeUrlForLog(url)).toStdString()); };
  if (cancelToken && cancelToken->isCancelled()) throw givenUp();
  QNetworkRequest get(url);
  get.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
  get.setTransferTimeout(static_cast<int>(limits_.downloadInactivity.count()));
  // Asked for by the client itself, a packed body arrives as it was sent and is
  // unpacked below on a worker thread (the network access manager would unpack
  // it on the interface thread as it arrives).
  get.setRawHeader("Accept-Encoding", kAcceptedEncodings);

  ReplyPtr reply(downloadClient().get(get));
  const auto tooLarge = capDownloadSize(reply.get(), limits_.downloadSize);
  // The body is taken as it arrives, a bounded piece at a time (the transfer
  // waits while the piece is unread): reading tens of megabytes in one go would
  // hold the window for that long.
  reply->setReadBufferSize(kDownloadReadPiece);
  // The pieces as they arrived, joined on a worker thread at the end: one
  // buffer that grows with them is copied whole into a larger one again and
  // again, tens of megabytes at a time for a body of unannounced length.
  QByteArrayList pieces;
  qint64 received = 0;
  // The reader below ends with this frame, before the reply is let go (it is
  // deleted later, and may still signal until then).
  QObject reading;
  QObject::connect(reply.get(), &QIODevice::readyRead, &reading, [&pieces, &received, raw = reply.get()] {
    pieces.append(raw->readAll());
    received += pieces.constLast().size();
  });
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, raw = reply.get()] {
    timedOut = true;
    raw->abort();
  });
  deadline.start(limits_.downloadTotal);
  if (cancelToken) QObject::connect(cancelToken.get(), &CancelToken::cancelled, reply.get(), &QNetworkReply::abort);

  auto finished = waitForFinished(reply.get());
  co_await std::move(finished);
  deadline.stop();
  if (cancelToken && cancelToken->isCancelled()) throw givenUp();

  const auto status = statusOf(*reply);
  if (auto failure = transferFailure(*reply, url, {*tooLarge, limits_.downloadSize, timedOut, received})) {
    if (failure->kind == TransferFailure::Kind::tooLarge) throw DownloadTooLargeError(failure->text.toStdString());
    throw RequestError(failure->text.toStdString());
  }
  const bool success = status >= 200 && status <= 299;
  if (!success) {
    // The status line is the server's own.
    const auto phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString statusLine = (QString::number(status) + QLatin1Char(' ') + phrase).simplified();
    throw RequestError(reason_texts::serverAnswered(statusLine, safeUrlForLog(url)).toStdString());
  }
  pieces.append(reply->readAll());
  const QByteArray encoding = reply->rawHeader("Content-Encoding");
  auto headers = reply->rawHeaderPairs();
  pieces.removeAll(QByteArray());
  QByteArray body;
  if (pieces.size() <= 1 && encoding.trimmed().isEmpty()) {
    body = pieces.value(0);
  } else {
    auto unpacking = QtConcurrent::run([packed = std::move(pieces), encoding, limit = limits_.downloadSize] {
      return unpackBody(packed, encoding, limit);
    });
    UnpackedBody unpacked = co_await std::move(unpacking);
    if (cancelToken && cancelToken->isCancelled()) throw givenUp();
    if (auto failure = unpackedBodyFailure(unpacked, unpackReasons(url, limits_.downloadSize))) {
      if (failure->kind == TransferFailure::Kind::tooLarge) throw DownloadTooLargeError(failure->text.toStdString());
      throw RequestError(failure->text.toStdString());
    }
    body = std::move(unpacked.body);
  }
  co_return HttpResponse{status, std::move(headers), std::move(body)};
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QUrl url, std::shared_ptr<CancelToken> cancelToken) {
  auto task = download(std::move(url), std::move(cancelToken));
  co_return co_await std::move(task);
}

QCoro::Task<HttpTextResponse> Request::getTextResponseForUrl(QUrl url) {
  auto task = download(std::move(url));
  auto response = co_await std::move(task);
  // A body of many megabytes is decoded away from the interface thread.
  auto decoding = QtConcurrent::run([body = std::move(response.body)] { return QString::fromUtf8(body); });
  QString text = co_await std::move(decoding);
  co_return HttpTextResponse{response.statusCode, std::move(response.headers), std::move(text)};
}

QCoro::Task<std::optional<Request::HelperReply>> Request::helperCall(QString path, HelperBody body) {
  QUrl url = helperBaseUrl_;
  url.setPath(path);
  QNetworkRequest call(url);
  call.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kPlainUserAgent));
  call.setTransferTimeout(kAbandonedReplyLimitMs);

  QNetworkReply* reply = nullptr;
  switch (body.kind) {
    case HelperBody::Kind::none:
      reply = plainClient().get(call);
      break;
    case HelperBody::Kind::empty:
      reply = plainClient().post(call, QByteArray());
      break;
    case HelperBody::Kind::json:
      call.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
      reply = plainClient().post(call, body.json);
      break;
  }
  // The limit only stops the waiting; the request goes on and its reply is
  // dropped when it ends.
  Completer<std::optional<HelperReply>> done;
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done]() mutable {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
      done.complete(std::nullopt);
      return;
    }
    done.complete(HelperReply{statusOf(*reply), reply->readAll()});
  });
  QTimer::singleShot(limits_.helperCall, reply, [done]() mutable { done.complete(std::nullopt); });
  auto answered = done.future();
  co_return co_await std::move(answered);
}

QCoro::Task<bool> Request::pingHelper() {
  try {
    const auto expected = coreSha256Source_ ? coreSha256Source_() : QString();
    if (!isSha256Hex(expected)) co_return false;
    auto call = helperCall(QStringLiteral("/ping"), {HelperBody::Kind::none});
    const auto reply = co_await std::move(call);
    co_return reply && reply->statusCode == 200 && QString::fromUtf8(reply->body) == expected;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<bool> Request::startCoreByHelper(QString arg) {
  auto task = startCoreByHelper(appPath().corePath(), std::move(arg));
  co_return co_await std::move(task);
}

QCoro::Task<bool> Request::startCoreByHelper(QString path, QString arg) {
  try {
    // The helper runs this very file: the path goes in the system's own form.
    const Json body = {{"path", QDir::toNativeSeparators(path).toStdString()}, {"arg", arg.toStdString()}};
    auto call = helperCall(QStringLiteral("/start"), {HelperBody::Kind::json, QByteArray::fromStdString(body.dump())});
    const auto reply = co_await std::move(call);
    co_return reply && reply->statusCode == 200 && reply->body.isEmpty();
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<bool> Request::stopCoreByHelper() {
  try {
    auto call = helperCall(QStringLiteral("/stop"), {HelperBody::Kind::empty});
    const auto reply = co_await std::move(call);
    co_return reply && reply->statusCode == 200 && reply->body.isEmpty();
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<std::optional<UpdateCheckResult>> Request::checkForUpdate() {
  if (!updateChecker_) co_return std::nullopt;
  auto check = updateChecker_();
  co_return co_await std::move(check);
}
