/*
 * Wraps the platform's protect() and unprotect() in a text form: a fixed prefix, then Base64 of
 * the protected bytes. The way back reverses each step and gives nothing as soon as one fails.
 */
#include "common/data_protection.h"

#include "common/app_path.h"

QString DataProtection::keyDirPath() const {
  return keyDirPath_.isEmpty() ? appPath().homeDirPath() : keyDirPath_;
}

std::optional<QString> DataProtection::protectText(const QString& clear) const {
  const auto bytes = protect(clear.toUtf8());
  if (!bytes) return std::nullopt;
  return QString::fromLatin1(kTextPrefix) + QString::fromLatin1(bytes->toBase64());
}

std::optional<QString> DataProtection::unprotectText(const QString& text) const {
  if (!isProtectedText(text)) return std::nullopt;
  // Strict decoding: a stray character makes the whole text fail instead of being skipped, which
  // would pass altered bytes to unprotect().
  const auto decoded = QByteArray::fromBase64Encoding(text.mid(qsizetype(qstrlen(kTextPrefix))).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const auto clear = unprotect(*decoded);
  if (!clear) return std::nullopt;
  return QString::fromUtf8(*clear);
}

bool DataProtection::isProtectedText(const QString& text) {
  return text.startsWith(QLatin1String(kTextPrefix));
}

DataProtection& dataProtection() {
  static DataProtection instance;
  return instance;
}
