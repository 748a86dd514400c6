/*
 * Shows one picture from a web address, whole or as a cropped banner. The first show starts the
 * fetch, and the reply becomes an image or a failure before geometry, painting and the
 * pictureChanged signal follow. Size hints and painting read the stored image and the fit, so they
 * also work while nothing has arrived.
 */
#include "widgets/icons/network_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "widgets/icons/http_fetch.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/message_metrics.h"
#include "widgets/theme/theme.h"

namespace {

NetworkPicture::Fetcher& pictureFetcher() {
  // Shared by all pictures. While it is empty the network is used, so a replacement must be set
  // before a picture is first shown.
  static NetworkPicture::Fetcher fetcher;
  return fetcher;
}

void fetchPicture(const QUrl& url, NetworkPicture::Reply reply) {
  if (pictureFetcher()) {
    pictureFetcher()(url, std::move(reply));
    return;
  }
  fetchLimited(url, metrics::kNetworkPictureMaxBytes, metrics::kNetworkPictureTimeout, std::move(reply));
}

}  // namespace

void NetworkPicture::setFetcher(Fetcher fetcher) { pictureFetcher() = std::move(fetcher); }

NetworkPicture::NetworkPicture(QString url, Fit fit, QWidget* parent) : QWidget(parent), url_(std::move(url)), fit_(fit) {
  setObjectName(QStringLiteral("networkPicture"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setToolTip(url_);
  // Marked as failed now, so start() never fetches a refused address.
  if (!isWebAddress(QUrl(url_))) failed_ = true;
  // A banner that cannot be shown takes no room.
  if (fit_ == Fit::cover && failed_) setVisible(false);
}

void NetworkPicture::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  start();
}

void NetworkPicture::start() {
  if (started_ || failed_) return;
  // Set before the fetch and never reset: a later show does not fetch again, even after a failure.
  started_ = true;
  // The reply may come after the widget is gone; the guarded pointer then drops it.
  QPointer<NetworkPicture> self(this);
  fetchPicture(QUrl(url_), [self](std::optional<QByteArray> body) {
    if (self) self->take(std::move(body));
  });
}

void NetworkPicture::take(std::optional<QByteArray> body) {
  // The size is checked here too, because a replacement fetcher is given no limit.
  if (body && !body->isEmpty() && body->size() <= metrics::kNetworkPictureMaxBytes) {
    QBuffer buffer;
    buffer.setData(*body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // An image that needs more memory reads as null. Qt keeps this limit for the whole process,
    // not for this reader alone.
    reader.setAllocationLimit(metrics::kNetworkPictureAllocationMb);
    reader.setAutoTransform(true);
    image_ = reader.read();
  }
  failed_ = image_.isNull();
  if (fit_ == Fit::cover && failed_) hide();
  updateGeometry();
  update();
  Q_EMIT pictureChanged();
}

int NetworkPicture::heightForWidth(int width) const {
  if (fit_ == Fit::cover) {
    if (image_.isNull()) return 0;
    // 64 bits keep the product from overflowing. A 1200 by 400 picture at width 600 gives 400 *
    // 600 / 1200 = 200, before the cap.
    const qint64 natural = static_cast<qint64>(image_.height()) * width / std::max(1, image_.width());
    return static_cast<int>(std::clamp<qint64>(natural, 1, metrics::kCoverPictureMaxHeight));
  }
  if (image_.isNull()) return std::min(width, metrics::kNetworkPicturePlaceholder);
  const int shown = std::min(width, image_.width());
  return std::max(1, static_cast<int>(static_cast<qint64>(image_.height()) * shown / std::max(1, image_.width())));
}

QSize NetworkPicture::sizeHint() const {
  if (fit_ == Fit::cover) return image_.isNull() ? QSize(0, 0) : QSize(image_.width(), heightForWidth(image_.width()));
  if (image_.isNull()) return {metrics::kNetworkPicturePlaceholder, metrics::kNetworkPicturePlaceholder};
  return image_.size();
}

QSize NetworkPicture::minimumSizeHint() const { return {0, 0}; }

void NetworkPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QRectF box(rect());
  if (fit_ == Fit::cover) {
    if (image_.isNull() || box.isEmpty()) return;
    // The middle of the picture in the box's shape, drawn over the whole box.
    QSizeF source = box.size();
    // For a 600 by 100 box and a 1200 by 400 picture the source becomes 1200 by 200, and centring
    // it takes rows 100 to 300.
    source.scale(image_.size(), Qt::KeepAspectRatio);
    QRectF crop(QPointF(0, 0), source);
    crop.moveCenter(QRectF(image_.rect()).center());
    QPainterPath banner;
    banner.addRoundedRect(box, metrics::kNetworkPictureRadius, metrics::kNetworkPictureRadius);
    painter.setClipPath(banner);
    painter.drawImage(box, image_, crop);
    return;
  }
  if (!image_.isNull()) {
    QSizeF size = image_.size();
    // Bounded by the picture's own size, so it shrinks but is never enlarged: 300 by 200 in a box
    // 150 wide becomes 150 by 100.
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
