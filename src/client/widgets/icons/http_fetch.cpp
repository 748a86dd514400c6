/*
 * Runs one GET per call on a network manager shared by the whole process and reports through a
 * single callback. The handlers hang on the reply object and abort it early when a limit is
 * broken; abort() still ends in finished, so refusals, timeouts and network errors meet in one
 * place. The starting URL is the caller's to check with isWebAddress.
 */
#include "widgets/icons/http_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

#include "common/http_overrides.h"

bool isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void fetchLimited(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeout,
                  std::function<void(std::optional<QByteArray>)> reply) {
  static QNetworkAccessManager* manager = norvaleHttpOverrides().createHttpClient().release();  // lives for the whole process
  QNetworkRequest request(url);
  request.setTransferTimeout(static_cast<int>(timeout.count()));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* networkReply = manager->get(request);
  auto shared = std::make_shared<std::function<void(std::optional<QByteArray>)>>(std::move(reply));
  QObject::connect(networkReply, &QNetworkReply::downloadProgress, networkReply, [networkReply, maxBytes](qint64 received, qint64) {
    if (received > maxBytes) networkReply->abort();
  });
  QObject::connect(networkReply, &QNetworkReply::redirected, networkReply, [networkReply](const QUrl& target) {
    if (!isWebAddress(target)) networkReply->abort();
  });
  // Reading one byte past the limit lets the caller tell a body that is too large from one of
  // exactly maxBytes.
  QObject::connect(networkReply, &QNetworkReply::finished, networkReply, [networkReply, shared, maxBytes] {
    networkReply->deleteLater();
    if (networkReply->error() != QNetworkReply::NoError) {
      (*shared)(std::nullopt);
      return;
    }
    (*shared)(networkReply->read(maxBytes + 1));
  });
}
