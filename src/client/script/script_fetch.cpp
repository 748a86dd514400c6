#include "script/script_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <climits>
#include <future>

#include "common/download_size.h"
#include "common/http_overrides.h"
#include "common/request.h"
#include "base/url_safety.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms;
constexpr auto kTimeText = "fetch: the request did not finish within the script's time limit";

// Qt's error texts may quote the whole address; the message shows it without
// query, fragment and user info.
QString failureText(const QNetworkReply& reply) {
  QString text = reply.errorString();
  const QString whole = reply.url().toString();
  if (!whole.isEmpty()) text.replace(whole, safeUrlForLog(reply.url()));
  return QStringLiteral("fetch failed: ") + text;
}

}  // namespace

struct ScriptFetchBridge::Pending {
  std::promise<FetchResponse> answer;
};

ScriptFetchBridge::ScriptFetchBridge() = default;

ScriptFetchBridge::~ScriptFetchBridge() = default;

FetchFunction ScriptFetchBridge::fetchFunction() {
  return [this](const FetchRequest& request, const FetchLimit& limit) -> FetchResponse {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(limit.deadline - Clock::now());
    if (remaining <= 0ms) throw FetchError(kTimeText);
    auto pending = std::make_shared<Pending>();
    auto answer = pending->answer.get_future();
    QMetaObject::invokeMethod(
        this, [this, request, remaining, pending] { start(request, remaining, pending); }, Qt::QueuedConnection);
    while (answer.wait_for(kPollInterval) != std::future_status::ready) {
      if (limit.stopped() || Clock::now() >= limit.deadline) throw FetchError(kTimeText);
    }
    return answer.get();
  };
}

void ScriptFetchBridge::start(const FetchRequest& request, std::chrono::milliseconds limit,
                              const std::shared_ptr<Pending>& pending) {
  if (!client_) client_ = norvaleHttpOverrides().createHttpClient();
  QNetworkRequest outgoing{QUrl(request.url)};
  for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name.toUtf8(), value.toUtf8());
  outgoing.setTransferTimeout(static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT_MAX)));
  const QByteArray method = request.method.toUtf8();
  QNetworkReply* reply = request.body ? client_->sendCustomRequest(outgoing, method, *request.body)
                                      : client_->sendCustomRequest(outgoing, method);
  // The same size limit as every other download of the client.
  const qint64 sizeLimit = ::request().limits().downloadSize;
  const auto tooLarge = capDownloadSize(reply, sizeLimit);
  connect(reply, &QNetworkReply::finished, this, [reply, pending, tooLarge, sizeLimit] {
    reply->deleteLater();
    if (*tooLarge) {
      pending->answer.set_exception(std::make_exception_ptr(
          FetchError(QStringLiteral("fetch: the answer of %1 is %2 and was stopped")
                         .arg(safeUrlForLog(reply->url()), downloadSizeText(sizeLimit))
                         .toStdString())));
      return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
      const bool late = reply->error() == QNetworkReply::OperationCanceledError ||
                        reply->error() == QNetworkReply::TimeoutError;
      pending->answer.set_exception(
          std::make_exception_ptr(FetchError(late ? std::string(kTimeText) : failureText(*reply).toStdString())));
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
