/*
 * Lets the user pick a file, save bytes or read an address from a QR picture, with the dialogs
 * behind a replaceable object. An open reads the file on a worker thread, which reports a plain
 * result; the coroutine turns it into a localised PickerError after the await. The save and the QR
 * path contain no await, so they do their work on the calling thread. Cancelling yields an empty
 * optional, while failures are thrown.
 */
#include "common/picker.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/string_ext.h"
#include "common/app_path.h"
#include "common/download_size.h"
#include "common/file_reasons.h"
#include "common/qr_module.h"
#include "l10n/app_localizations.h"
#include "l10n/reason_texts.h"
#include "platform/atomic_file.h"

namespace {

// A file read on a worker: its bytes, or why they were not read (told in
// words on the interface thread).
struct PickedRead {
  // With none, the bytes are valid even when empty, as for an empty file.
  enum class Failure { none, tooLarge, missing, folder, denied, other };
  QByteArray bytes;
  Failure failure = Failure::none;
  // The system's own words, for `other`.
  QString systemWords;
};

// Looks at the path again after a failed open or read. Existence is tested first, so a missing
// file is not reported as denied; the system's own words serve only when no check explains the
// failure.
PickedRead unreadable(const QFile& file) {
  const QFileInfo info(file.fileName());
  if (!info.exists()) return {{}, PickedRead::Failure::missing, {}};
  if (info.isDir()) return {{}, PickedRead::Failure::folder, {}};
  if (!info.isReadable()) return {{}, PickedRead::Failure::denied, {}};
  return {{}, PickedRead::Failure::other, file.errorString()};
}

QString failureText(const PickedRead& read, const QString& path, qint64 limit) {
  switch (read.failure) {
    case PickedRead::Failure::tooLarge:
      return reason_texts::fileTooLarge(path, limit);
    case PickedRead::Failure::missing:
      return reason_texts::fileMissing(path);
    case PickedRead::Failure::folder:
      return reason_texts::fileIsFolder(path);
    case PickedRead::Failure::denied:
      return reason_texts::fileNotAllowed(path);
    case PickedRead::Failure::other:
    case PickedRead::Failure::none:
      break;
  }
  return reason_texts::fileNotRead(path, read.systemWords);
}

class QtPickerDialogs final : public PickerDialogs {
 public:
  std::optional<QString> openFile(const QString& directory) override {
    const auto path = QFileDialog::getOpenFileName(nullptr, {}, directory);
    return path.isEmpty() ? std::nullopt : std::optional(path);
  }

  std::optional<QString> saveFile(const QString& directory, const QString& suggestedName) override {
    // The name must be relative: QDir::filePath returns an absolute one unchanged, which would
    // drop the directory.
    const auto path = QFileDialog::getSaveFileName(nullptr, {}, QDir(directory).filePath(suggestedName));
    return path.isEmpty() ? std::nullopt : std::optional(path);
  }

  std::optional<QImage> pickImage(const QString& directory) override {
    QStringList patterns;
    // Formats png and jpg, for example, make the filter "Images (*.png *.jpg)".
    for (const auto& format : QImageReader::supportedImageFormats())
      patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const auto path = QFileDialog::getOpenFileName(nullptr, {}, directory,
                                                   QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (path.isEmpty()) return std::nullopt;
    // A picture that cannot be read holds no code: the caller says so.
    return QImage(path);
  }
};

}  // namespace

Picker& picker() {
  static Picker instance;
  return instance;
}

Picker::Picker() : dialogs_(std::make_unique<QtPickerDialogs>()) {}
Picker::~Picker() = default;

// Null brings back Qt's dialogs, so dialogs_ is never null and the methods use it unchecked.
void Picker::setDialogs(std::unique_ptr<PickerDialogs> dialogs) {
  dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<QtPickerDialogs>();
}

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile() {
  const auto path = dialogs_->openFile(appPath().downloadDirPath());
  if (!path) co_return std::nullopt;
  // A large file, or one on a slow drive, is read away from the interface
  // thread, and no further than the limit of a download.
  auto reading = QtConcurrent::run([path = *path, limit = kDownloadSizeLimit]() -> PickedRead {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unreadable(file);
    // Refuses by the reported size first, before any bytes are read into memory.
    if (file.size() > limit) return {{}, PickedRead::Failure::tooLarge, {}};
    // The size a file gives is not always what it holds (a pipe, a file
    // that grows meanwhile).
    QByteArray bytes = file.read(limit + 1);
    // The extra byte tells a full file from one too long: with a limit of 10, a file of 10 bytes
    // gives 10 and passes, a longer one gives 11 and is refused.
    if (bytes.size() > limit) return {{}, PickedRead::Failure::tooLarge, {}};
    // A failed read can return an empty array just as an empty file does; only the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError) return unreadable(file);
    return {std::move(bytes), PickedRead::Failure::none, {}};
  });
  PickedRead read = co_await std::move(reading);
  if (read.failure != PickedRead::Failure::none)
    throw PickerError(failureText(read, *path, kDownloadSizeLimit).toStdString());
  co_return PickedFile{QFileInfo(*path).fileName(), *path, std::move(read.bytes)};
}

// Both parameters are taken by value, so the coroutine owns them whatever the caller does with its
// own.
QCoro::Task<std::optional<QString>> Picker::saveFile(QString fileName, QByteArray bytes) {
  // The name may come from a server's header: it only ever proposes a name in the folder.
  const auto path = dialogs_->saveFile(appPath().downloadDirPath(), StringExtension::safeFileName(fileName));
  if (!path) co_return std::nullopt;
  if (const auto written = platform::writeFileAtomically(*path, bytes); !written)
    throw PickerError(fileWriteFailureText(*path, written).toStdString());
  co_return *path;
}

QCoro::Task<std::optional<QString>> Picker::pickerConfigQRCode() {
  const auto image = dialogs_->pickImage(appPath().downloadDirPath());
  if (!image) co_return std::nullopt;
  const auto text = readQrText(*image);
  // An unreadable picture, one without a code and a code whose text is no address all end in this
  // one message.
  if (!text || !StringExtension::isUrl(*text)) throw PickerError(AppLocalizations::current().pleaseUploadValidQrcode().toStdString());
  co_return *text;
}

std::optional<QString> Picker::readQrText(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  // An empty reader means the module could not be loaded, which is reported apart from a picture
  // without a code.
  const auto read = qrReader();
  if (!read) throw PickerError(reason_texts::qrReaderMissing().toStdString());
  const auto gray = image.convertToFormat(QImage::Format_Grayscale8);
  std::string text;
  // The row stride is passed beside the width because QImage pads rows to 4 bytes: a gray row 101
  // pixels wide takes 104 bytes.
  if (!read(gray.constBits(), gray.width(), gray.height(), static_cast<int>(gray.bytesPerLine()), &text))
    return std::nullopt;
  return QString::fromStdString(text);
}
