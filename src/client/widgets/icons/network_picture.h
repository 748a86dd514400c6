#pragma once

// A picture from an http or https address (a ticket's picture): fetched when
// first shown, at most metrics::kNetworkPictureMaxBytes, decoded under an
// allocation limit, and shown whole at the width it is given, never wider than
// the picture itself. A faint picture glyph stands in while it loads, a broken
// one when the address cannot be fetched or decoded.
//
//   auto* picture = new NetworkPicture(QStringLiteral("https://i.example/a.png"));
//   column->addWidget(picture);   // height follows the width (heightForWidth)

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class NetworkPicture final : public QWidget {
  Q_OBJECT
 public:
  // Delivers the body, or none on any failure.
  using Reply = std::function<void(std::optional<QByteArray>)>;
  using Fetcher = std::function<void(const QUrl& url, Reply reply)>;
  // Tests and the gallery answer in place of the network; empty restores it.
  static void setFetcher(Fetcher fetcher);

  explicit NetworkPicture(QString url, QWidget* parent = nullptr);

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
  QImage image_;
  bool started_ = false;
  bool failed_ = false;
};
