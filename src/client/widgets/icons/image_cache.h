#pragma once

// Group icons from outside input (subscriptions name them): a disk cache of
// downloaded images and the widgets that show them.
//
// Only http and https are fetched; a cache file is named by the SHA-256 of its
// URL; a download larger than the size cap is dropped; raster images decode
// under an allocation limit and SVG renders through QSvgRenderer only.
//
//   auto* icon = new CommonTargetIcon(group.icon, 24, parent);   // "", data URL or http(s) URL
//   icon->setSource(otherGroup.icon);                            // a new lookup; late answers for the old one are ignored

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QSvgRenderer;

class IconCache {
 public:
  // Delivers the body, or none on any failure.
  using Reply = std::function<void(std::optional<QByteArray>)>;
  using Fetcher = std::function<void(const QUrl& url, Reply reply)>;

  struct Entry {
    QString path;
    bool valid = false;  // within its validity time
  };

  // The cache folder; created on first store.
  void setDirectory(const QString& directory) { directory_ = directory; }
  [[nodiscard]] QString directory() const;
  // Tests replace the network.
  void setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  [[nodiscard]] static bool isFetchable(const QUrl& url);
  [[nodiscard]] QString pathFor(const QString& url) const;
  [[nodiscard]] std::optional<Entry> lookup(const QString& url) const;
  // Fetches `url` (http/https only) and stores it; `done` gets the stored path or none.
  void download(const QString& url, std::function<void(std::optional<QString>)> done);

 private:
  void fetch(const QUrl& url, Reply reply);

  QString directory_;
  Fetcher fetcher_;
  std::function<QDateTime()> now_;
};

IconCache& iconCache();

// A decoded icon: a raster image or an SVG renderer.
struct IconPicture {
  QImage image;
  std::shared_ptr<QSvgRenderer> svg;
  [[nodiscard]] bool isNull() const;
  void paint(class QPainter& painter, const QRectF& rect) const;
};

// Decodes raster bytes under the allocation limit; none when they do not decode.
[[nodiscard]] std::optional<IconPicture> decodeRaster(const QByteArray& bytes);
[[nodiscard]] std::optional<IconPicture> decodeSvg(const QByteArray& bytes);

// Shows the cached file of a URL, fetching it when missing or expired; the
// fallback glyph while there is no picture.
class ImageCacheWidget final : public QWidget {
  Q_OBJECT
 public:
  ImageCacheWidget(QString url, QString fallbackIcon, int size, QWidget* parent = nullptr);

  void setUrl(const QString& url);
  [[nodiscard]] const QString& url() const { return url_; }
  [[nodiscard]] bool hasPicture() const { return picture_.has_value(); }
  // Which file the picture came from (tests).
  [[nodiscard]] const QString& shownPath() const { return shownPath_; }
  QSize sizeHint() const override { return {size_, size_}; }

 Q_SIGNALS:
  void pictureChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void start();
  void showFile(const QString& path);

  QString url_;
  QString fallback_;
  int size_;
  bool started_ = false;
  quint64 generation_ = 0;
  std::optional<IconPicture> picture_;
  QString shownPath_;
};

// The icon of a proxy group: the default glyph for an empty source, the
// picture of a Base64 data URL, or an ImageCacheWidget for a URL.
class CommonTargetIcon final : public QWidget {
  Q_OBJECT
 public:
  CommonTargetIcon(QString source, int size, QWidget* parent = nullptr);
  void setSource(const QString& source);
  [[nodiscard]] const QString& source() const { return source_; }
  [[nodiscard]] ImageCacheWidget* cacheWidget() const { return cache_; }
  [[nodiscard]] bool showsDataPicture() const { return data_.has_value(); }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString source_;
  int size_;
  std::optional<IconPicture> data_;
  ImageCacheWidget* cache_ = nullptr;
};
