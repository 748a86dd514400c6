#pragma once

// A picture from an http or https address (a ticket's picture): fetched when
// first shown, at most metrics::kNetworkPictureMaxBytes, decoded under an
// allocation limit, and shown whole at the width it is given, never wider than
// the picture itself. A faint picture glyph stands in while it loads, a broken
// one when the address cannot be fetched or decoded.
//
// As a banner (Fit::cover, a notice's picture) it fills the width it is given,
// as high as its shape asks up to metrics::kCoverPictureMaxHeight, cropped
// about its centre; it takes no room until it has a picture and hides when the
// address cannot be fetched or decoded.
//
//   auto* picture = new NetworkPicture(QStringLiteral("https://i.example/a.png"));
//   column->addWidget(picture);   // height follows the width (heightForWidth)
//   auto* banner = new NetworkPicture(url, NetworkPicture::Fit::cover);

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class NetworkPicture final : public QWidget {
  Q_OBJECT
 public:
  // Delivers the body, or none on any failure.
  using Reply = std::function<void(std::optional<QByteArray>)>;
  using Fetcher = std::function<void(const QUrl& url, Reply reply)>;
  // Tests and the gallery answer in place of the network; empty restores it.
  static void setFetcher(Fetcher fetcher);

  enum class Fit { whole, cover };

  explicit NetworkPicture(QString url, QWidget* parent = nullptr) : NetworkPicture(std::move(url), Fit::whole, parent) {}
  NetworkPicture(QString url, Fit fit, QWidget* parent = nullptr);

  [[nodiscard]] const QString& url() const { return url_; }
  [[nodiscard]] bool hasPicture() const { return !image_.isNull(); }
  [[nodiscard]] bool failed() const { return failed_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void pictureChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void start();
  void take(std::optional<QByteArray> body);

  QString url_;
  Fit fit_;
  QImage image_;
  bool started_ = false;
  bool failed_ = false;
};
