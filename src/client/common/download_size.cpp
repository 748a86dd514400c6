/*
 * Stops a download that grows too large by watching two signals: the headers can end it before the
 * body arrives, and the progress catches a body whose length was not announced or was understated.
 */
#include "common/download_size.h"

#include <QNetworkReply>
#include <QNetworkRequest>

std::shared_ptr<bool> capDownloadSize(QNetworkReply* reply, qint64 limit) {
  auto exceeded = std::make_shared<bool>(false);
  const auto stop = [reply, exceeded] {
    // abort() can emit signals before it returns, so the flag is set first and a nested call ends
    // here.
    if (*exceeded) return;
    *exceeded = true;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, stop] {
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() > limit) stop();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [limit, stop](qint64 received, qint64 total) {
    if (received > limit || total > limit) stop();
  });
  return exceeded;
}
