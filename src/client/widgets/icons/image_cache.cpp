/*
 * Brings icons from a source string to the screen, by way of a disk cache for URLs.
 * CommonTargetIcon sorts the source: empty paints the default glyph, Base64 data is decoded on the
 * spot, and the rest goes to a child ImageCacheWidget. On its first show that child asks the
 * shared IconCache for a stored file, shows it even when expired, and downloads when the file is
 * missing or out of date. The answer comes back as a path, so new and stored icons take the same
 * way through showFile and the decoders.
 */
#include "widgets/icons/image_cache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

#include "base/string_ext.h"
#include "platform/atomic_file.h"
#include "widgets/icons/http_fetch.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

IconCache& iconCache() {
  static IconCache cache;
  return cache;
}

QString IconCache::directory() const {
  if (!directory_.isEmpty()) return directory_;
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icons");
}

bool IconCache::isFetchable(const QUrl& url) { return isWebAddress(url); }

// Hashing gives a name of 64 hex digits, whatever characters or length the URL has.
QString IconCache::pathFor(const QString& url) const {
  const auto hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
  return directory() + QLatin1Char('/') + QString::fromLatin1(hash);
}

// A file's age is its modification time, so no index is kept and storing it again renews it. An
// expired file is still returned, with valid false, for the caller to show meanwhile.
std::optional<IconCache::Entry> IconCache::lookup(const QString& url) const {
  const QFileInfo info(pathFor(url));
  if (!info.isFile()) return std::nullopt;
  const QDateTime now = now_ ? now_() : QDateTime::currentDateTimeUtc();
  const QDateTime validUntil = info.lastModified().addSecs(
      std::chrono::duration_cast<std::chrono::seconds>(metrics::kIconValidity).count());
  return Entry{info.absoluteFilePath(), validUntil > now};
}

void IconCache::download(const QString& url, std::function<void(std::optional<QString>)> done) {
  const QUrl parsed(url);
  if (!isFetchable(parsed)) {
    done(std::nullopt);
    return;
  }
  const QString path = pathFor(url);
  fetch(parsed, [path, done = std::move(done)](std::optional<QByteArray> body) {
    // fetchLimited may hand over one byte more than the limit, which is how a body that is too
    // large shows here. Rejected before the write, it leaves an earlier file as it was.
    if (!body || body->isEmpty() || body->size() > metrics::kIconMaxBytes) {
      done(std::nullopt);
      return;
    }
    if (!platform::writeFileAtomically(path, *body)) {
      done(std::nullopt);
      return;
    }
    done(path);
  });
}

void IconCache::fetch(const QUrl& url, Reply reply) {
  if (fetcher_) {
    fetcher_(url, std::move(reply));
    return;
  }
  fetchLimited(url, metrics::kIconMaxBytes, metrics::kIconTimeout, std::move(reply));
}

bool IconPicture::isNull() const { return image.isNull() && !svg; }

void IconPicture::paint(QPainter& painter, const QRectF& rect) const {
  if (svg) {
    svg->render(&painter, rect);
    return;
  }
  if (image.isNull()) return;
  QSizeF size = image.size();
  // A 100 × 50 image in a 24 × 24 rect becomes 24 × 12, with 6 free above and below.
  size.scale(rect.size(), Qt::KeepAspectRatio);
  QRectF target(QPointF(), size);
  target.moveCenter(rect.center());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

std::optional<IconPicture> decodeRaster(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(metrics::kIconAllocationLimitMb);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return IconPicture{std::move(image), nullptr};
}

std::optional<IconPicture> decodeSvg(const QByteArray& bytes) {
  auto renderer = std::make_shared<QSvgRenderer>(bytes);
  if (!renderer->isValid()) return std::nullopt;
  return IconPicture{QImage(), std::move(renderer)};
}

ImageCacheWidget::ImageCacheWidget(QString url, QString fallbackIcon, int size, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), fallback_(std::move(fallbackIcon)), size_(size) {
  setFixedSize(size, size);
}

void ImageCacheWidget::setUrl(const QString& url) {
  if (url == url_) return;
  url_ = url;
  picture_.reset();
  shownPath_.clear();
  ++generation_;  // answers for the old URL are ignored
  update();
  Q_EMIT pictureChanged();
  if (started_) start();
}

void ImageCacheWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  start();
}

void ImageCacheWidget::start() {
  // Each run takes a new number, and its answer counts only while that number is current: if run 1
  // is waiting when setUrl raises it to 2 and restarts as 3, the late answer is dropped. The
  // QPointer covers a widget destroyed in the meantime.
  const quint64 generation = ++generation_;
  const QString url = url_;
  if (const auto entry = iconCache().lookup(url)) {
    showFile(entry->path);
    if (entry->valid) return;
  }
  QPointer<ImageCacheWidget> self(this);
  iconCache().download(url, [self, generation](std::optional<QString> path) {
    if (!self || self->generation_ != generation || !path) return;
    self->showFile(*path);
  });
}

void ImageCacheWidget::showFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // One byte over the limit is enough to spot an oversized file without loading it all.
  const QByteArray bytes = file.read(metrics::kIconMaxBytes + 1);
  if (bytes.size() > metrics::kIconMaxBytes) return;
  // The cache name has no extension, so the URL picks the decoder; the generation check in start
  // keeps url_ and path together.
  auto picture = StringExtension::isSvg(url_) ? decodeSvg(bytes) : decodeRaster(bytes);
  // A file that does not decode leaves the fallback (or the earlier picture).
  if (!picture) return;
  picture_ = std::move(picture);
  shownPath_ = path;
  update();
  Q_EMIT pictureChanged();
}

void ImageCacheWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (picture_) {
    picture_->paint(painter, QRectF(rect()));
  } else {
    paintIcon(painter, QRectF(rect()), fallback_, theme().scheme(this).onSurfaceVariant);
  }
}

CommonTargetIcon::CommonTargetIcon(QString source, int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  setSource(source);
}

// At most one of data_ and cache_ is set afterwards, and with neither the default glyph paints.
// Data that does not decode still sets data_, to a null picture, so the same source is not decoded
// again.
void CommonTargetIcon::setSource(const QString& source) {
  if (source == source_ && (data_ || cache_ || source.isEmpty())) return;
  source_ = source;
  if (source.isEmpty()) {
    data_.reset();
    delete cache_;
    cache_ = nullptr;
    update();
    return;
  }
  if (const auto bytes = StringExtension::getBase64(source)) {
    auto picture = decodeRaster(*bytes);
    if (!picture) picture = decodeSvg(*bytes);
    // Bytes that cannot be drawn show the default glyph.
    data_ = picture ? std::move(picture) : std::optional<IconPicture>(IconPicture{});
    delete cache_;
    cache_ = nullptr;
    update();
    return;
  }
  data_.reset();
  if (cache_) {
    cache_->setUrl(source);
  } else {
    cache_ = new ImageCacheWidget(source, Icons::defaultTarget, size_, this);
    // A child added to a visible parent stays hidden until shown, and its showEvent is what starts
    // the lookup.
    cache_->show();
  }
  update();
}

void CommonTargetIcon::resizeEvent(QResizeEvent*) {
  if (cache_) cache_->setGeometry(rect());
}

void CommonTargetIcon::paintEvent(QPaintEvent*) {
  if (cache_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (data_ && !data_->isNull()) {
    data_->paint(painter, QRectF(rect()));
  } else {
    paintIcon(painter, QRectF(rect()), Icons::defaultTarget, theme().scheme(this).onSurfaceVariant);
  }
}
