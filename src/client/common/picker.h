#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// A file the user picked, read whole.
struct PickedFile {
  QString name;
  QString path;
  QByteArray bytes;

  bool operator==(const PickedFile&) const = default;
};

// The platform's open, save and image dialogs. The default shows Qt's dialogs;
// tests install their own answers.
class PickerDialogs {
 public:
  virtual ~PickerDialogs() = default;
  // One file of any type; none when cancelled.
  virtual std::optional<QString> openFile(const QString& directory) = 0;
  // A path to save to, `suggestedName` proposed; none when cancelled.
  virtual std::optional<QString> saveFile(const QString& directory, const QString& suggestedName) = 0;
  // A picture; none when cancelled, a null image when it cannot be read.
  virtual std::optional<QImage> pickImage(const QString& directory) = 0;
};

// A failure with a text for the user (already localised).
class PickerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Picker {
 public:
  Picker(const Picker&) = delete;
  Picker& operator=(const Picker&) = delete;

  // Opens in the downloads directory; the file is read on a worker thread.
  // Throws PickerError when the file cannot be read or holds more than a
  // download may (kDownloadSizeLimit).
  [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickerFile();
  // Writes `bytes` where the user says (missing folders created, an existing
  // file replaced whole through a temporary file); `fileName` is proposed
  // cleaned (StringExtension::safeFileName). The path, or none when
  // cancelled. Throws PickerError when the file cannot be written.
  [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes);
  // The http, https or ftp address in the first QR code of a picture; none
  // when no picture was picked. Throws PickerError with the localised
  // "Please upload a valid QR code" otherwise.
  [[nodiscard]] QCoro::Task<std::optional<QString>> pickerConfigQRCode();

  // The text of the first QR code in `image`, if any. Throws PickerError when
  // the QR module cannot be loaded.
  [[nodiscard]] static std::optional<QString> readQrText(const QImage& image);

  void setDialogs(std::unique_ptr<PickerDialogs> dialogs);

 private:
  friend Picker& picker();
  Picker();
  ~Picker();

  std::unique_ptr<PickerDialogs> dialogs_;
};

Picker& picker();
