#include "script/script_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <climits>
#include <future>

#include "base/url_safety.h"
#include "common/body_unpack.h"
#include "common/download_size.h"
#include "common/http_overrides.h"
#include "common/request.h"
#include "l10n/reason_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms;

}  // namespace

struct ScriptFetchBridge::Pending {
  std::promise<FetchResponse> answer;
  // The fetch asked for packed bodies itself: the body is unpacked here, on
  // the script's thread (set before `answer` is).
  bool unpack = false;
  // Why it could not be, as the script's fetch says it (made on the interface thread).
  UnpackReasons reasons;
  qint64 sizeLimit = 0;
};

namespace {

// The body of `response` unpacked as its Content-Encoding says, with the same
// reasons as every other download of the client.
void unpackInPlace(FetchResponse& response, const UnpackReasons& reasons, qint64 sizeLimit) {
  QByteArray encoding;
  for (const auto& [name, value] : response.headers)
    if (name.compare(QLatin1String("Content-Encoding"), Qt::CaseInsensitive) == 0) encoding = value.toLatin1();
  if (encoding.trimmed().isEmpty()) return;
  UnpackedBody unpacked = unpackBody({response.body}, encoding, sizeLimit);
  if (const auto failure = unpackedBodyFailure(unpacked, reasons)) throw FetchError(failure->text.toStdString());
  response.body = std::move(unpacked.body);
}

}  // namespace

ScriptFetchBridge::ScriptFetchBridge()
    : notHttpText_(reason_texts::scriptFetchNotHttp().toStdString()),
      timedOutText_(reason_texts::scriptFetchTimedOut().toStdString()) {}

ScriptFetchBridge::~ScriptFetchBridge() = default;

FetchFunction ScriptFetchBridge::fetchFunction() {
  return [this](const FetchRequest& request, const FetchLimit& limit) -> FetchResponse {
    // A script reaches http and https addresses only.
    if (!isHttpUrl(request.url)) throw FetchError(notHttpText_);
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(limit.deadline - Clock::now());
    if (remaining <= 0ms) throw FetchError(timedOutText_);
    auto pending = std::make_shared<Pending>();
    auto answer = pending->answer.get_future();
    QMetaObject::invokeMethod(
        this, [this, request, remaining, pending] { start(request, remaining, pending); }, Qt::QueuedConnection);
    while (answer.wait_for(kPollInterval) != std::future_status::ready) {
      if (limit.stopped() || Clock::now() >= limit.deadline) throw FetchError(timedOutText_);
    }
    FetchResponse response = answer.get();
    if (pending->unpack) unpackInPlace(response, pending->reasons, pending->sizeLimit);
    return response;
  };
}

void ScriptFetchBridge::start(const FetchRequest& request, std::chrono::milliseconds limit,
                              const std::shared_ptr<Pending>& pending) {
  if (!client_) client_ = norvaleHttpOverrides().createHttpClient();
  QNetworkRequest outgoing{QUrl(request.url)};
  for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name.toUtf8(), value.toUtf8());
  // Unless the script asks for encodings of its own (and reads the body as
  // sent), packed bodies are asked for here and unpacked on the script's
  // thread, not by the network access manager on the interface thread.
  if (!outgoing.hasRawHeader("Accept-Encoding")) {
    outgoing.setRawHeader("Accept-Encoding", kAcceptedEncodings);
    pending->unpack = true;
    pending->sizeLimit = ::request().limits().downloadSize;
    const UnpackReasons reasons = unpackReasons(outgoing.url(), pending->sizeLimit);
    pending->reasons = {reason_texts::scriptFetchFailed(reasons.tooLarge), reason_texts::scriptFetchFailed(reasons.damaged),
                        reason_texts::scriptFetchFailed(reasons.unknownEncoding)};
  }
  outgoing.setTransferTimeout(static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT_MAX)));
  const QByteArray method = request.method.toUtf8();
  QNetworkReply* reply = request.body ? client_->sendCustomRequest(outgoing, method, *request.body)
                                      : client_->sendCustomRequest(outgoing, method);
  // The same size limit, and the same rule for a transfer that broke, as every
  // other download of the client.
  const qint64 sizeLimit = ::request().limits().downloadSize;
  const auto tooLarge = capDownloadSize(reply, sizeLimit);
  connect(reply, &QNetworkReply::finished, this, [this, reply, pending, tooLarge, sizeLimit] {
    reply->deleteLater();
    if (const auto failure = transferFailure(*reply, reply->request().url(), {*tooLarge, sizeLimit, false})) {
      const std::string text = failure->kind == TransferFailure::Kind::timedOut
                                   ? timedOutText_
                                   : reason_texts::scriptFetchFailed(failure->text).toStdString();
      pending->answer.set_exception(std::make_exception_ptr(FetchError(text)));
      return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
      pending->answer.set_exception(
          std::make_exception_ptr(FetchError(reason_texts::scriptFetchNoAnswer().toStdString())));
      return;
    }
    FetchResponse response;
    response.status = status.toInt();
    response.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.url = reply->url().toString();
    for (const auto& [name, value] : reply->rawHeaderPairs())
      response.headers.emplace_back(QString::fromLatin1(name), QString::fromUtf8(value));
    response.body = reply->readAll();
    pending->answer.set_value(std::move(response));
  });
}
