#pragma once

// The three ways of adding a profile: a QR code in a picture, a file, a URL.
// The page only starts the work; the controller imports, validates and shows
// the profiles page.

#include <QWidget>

#include <qcoro/qcorotask.h>

class ListItem;

class AddProfileView final : public QWidget {
  Q_OBJECT
 public:
  explicit AddProfileView(QWidget* parent = nullptr);

  void toScan();
  void handleAddProfileFormFile();
  QCoro::Task<> toAdd();

  [[nodiscard]] ListItem* qrRow() const { return qr_; }
  [[nodiscard]] ListItem* fileRow() const { return file_; }
  [[nodiscard]] ListItem* urlRow() const { return url_; }

 private:
  ListItem* qr_;
  ListItem* file_;
  ListItem* url_;
};

// The URL dialog's check: empty, or not an http, https or ftp URL.
[[nodiscard]] std::optional<QString> profileUrlError(const QString& text);
