#pragma once

// Ticket pictures: the picker (scaled to at most 1920 pixels wide) and the
// upload to the image host named by the settings, which answers the picture's
// address. The host's key goes only into the request: errors never carry it.

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace ticket_images {

inline constexpr long long kMaxBytes = 5 * 1024 * 1024;
inline constexpr int kMaxWidth = 1920;

class UploadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture from a file dialog, scaled and encoded again; none when cancelled
// or unreadable.
[[nodiscard]] std::optional<QByteArray> pickImage();

// POST <image host>/1/upload?key=<key>, multipart field `image` = Base64 of
// `bytes`; the address in the answer's data.url. Throws UploadError ("上传失败"
// for a refusal) with a text that never holds the key.
[[nodiscard]] QCoro::Task<QString> upload(QByteArray bytes, QString key);

// `text` with every occurrence of `key` masked.
[[nodiscard]] QString withoutKey(QString text, const QString& key);

}  // namespace ticket_images
