#include "widgets/icons/network_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "common/http_overrides.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/message_metrics.h"
#include "widgets/theme/theme.h"

namespace {

NetworkPicture::Fetcher& pictureFetcher() {
  static NetworkPicture::Fetcher fetcher;
  return fetcher;
}

bool pictureFetchable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void fetchPicture(const QUrl& url, NetworkPicture::Reply reply) {
  if (pictureFetcher()) {
    pictureFetcher()(url, std::move(reply));
    return;
  }
  // The client's own HTTP client: through the kernel while the proxy runs.
  static QNetworkAccessManager* manager = norvaleHttpOverrides().createHttpClient().release();  // lives for the whole process
  QNetworkRequest request(url);
  request.setTransferTimeout(static_cast<int>(metrics::kNetworkPictureTimeout.count()));
  // Redirects may not leave http and https.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* networkReply = manager->get(request);
  auto shared = std::make_shared<NetworkPicture::Reply>(std::move(reply));
  QObject::connect(networkReply, &QNetworkReply::downloadProgress, networkReply, [networkReply](qint64 received, qint64) {
    if (received > metrics::kNetworkPictureMaxBytes) networkReply->abort();
  });
  QObject::connect(networkReply, &QNetworkReply::redirected, networkReply, [networkReply](const QUrl& target) {
    if (!pictureFetchable(target)) networkReply->abort();
  });
  QObject::connect(networkReply, &QNetworkReply::finished, networkReply, [networkReply, shared] {
    networkReply->deleteLater();
    if (networkReply->error() != QNetworkReply::NoError) {
      (*shared)(std::nullopt);
      return;
    }
    (*shared)(networkReply->read(metrics::kNetworkPictureMaxBytes + 1));
  });
}

}  // namespace

void NetworkPicture::setFetcher(Fetcher fetcher) { pictureFetcher() = std::move(fetcher); }

NetworkPicture::NetworkPicture(QString url, QWidget* parent) : QWidget(parent), url_(std::move(url)) {
  setObjectName(QStringLiteral("networkPicture"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setToolTip(url_);
  if (!pictureFetchable(QUrl(url_))) failed_ = true;
}

void NetworkPicture::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  start();
}

void NetworkPicture::start() {
  if (started_ || failed_) return;
  started_ = true;
  QPointer<NetworkPicture> self(this);
  fetchPicture(QUrl(url_), [self](std::optional<QByteArray> body) {
    if (self) self->take(std::move(body));
  });
}

void NetworkPicture::take(std::optional<QByteArray> body) {
  if (body && !body->isEmpty() && body->size() <= metrics::kNetworkPictureMaxBytes) {
    QBuffer buffer;
    buffer.setData(*body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(metrics::kNetworkPictureAllocationMb);
    reader.setAutoTransform(true);
    image_ = reader.read();
  }
  failed_ = image_.isNull();
  updateGeometry();
  update();
  Q_EMIT pictureChanged();
}

int NetworkPicture::heightForWidth(int width) const {
  if (image_.isNull()) return std::min(width, metrics::kNetworkPicturePlaceholder);
  const int shown = std::min(width, image_.width());
  return std::max(1, static_cast<int>(static_cast<qint64>(image_.height()) * shown / std::max(1, image_.width())));
}

QSize NetworkPicture::sizeHint() const {
  if (image_.isNull()) return {metrics::kNetworkPicturePlaceholder, metrics::kNetworkPicturePlaceholder};
  return image_.size();
}

QSize NetworkPicture::minimumSizeHint() const { return {0, 0}; }

void NetworkPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QRectF box(rect());
  if (!image_.isNull()) {
    QSizeF size = image_.size();
    size.scale(box.size().boundedTo(image_.size()), Qt::KeepAspectRatio);
    box = QRectF(QPointF(0, 0), size);
  }
  QPainterPath shape;
  shape.addRoundedRect(box, metrics::kNetworkPictureRadius, metrics::kNetworkPictureRadius);
  painter.setClipPath(shape);
  if (!image_.isNull()) {
    painter.drawImage(box, image_);
    return;
  }
  painter.fillRect(box, appColors().fieldBorder);
  const double glyph = std::min<double>(metrics::kNetworkPictureGlyph, std::min(box.width(), box.height()));
  QRectF glyphRect(0, 0, glyph, glyph);
  glyphRect.moveCenter(box.center());
  paintIcon(painter, glyphRect, failed_ ? QStringLiteral("broken_image") : QStringLiteral("image"), appColors().faint);
}
