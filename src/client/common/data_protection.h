#pragma once

// Protection of secrets at rest (the WebDAV password, session tokens) with the
// operating system's per-user data protection: DPAPI on Windows; elsewhere an
// AES-256-GCM stand-in whose key is a per-user file of mode 0600 in the home
// directory. Protected bytes are bound to the user (and, off Windows, to the key
// file); a copy of the settings alone does not reveal them.
//
// Neither the clear nor the protected value is ever logged.

#include <QByteArray>
#include <QString>
#include <optional>

class DataProtection {
 public:
  // The key file of the stand-in, inside the key directory.
  static constexpr auto kKeyFileName = "data_protection.key";

  // Keeps its key in the client's home directory, looked up on every call.
  DataProtection() = default;
  // Keeps its key in `keyDirPath` (tests, tools).
  explicit DataProtection(QString keyDirPath) : keyDirPath_(std::move(keyDirPath)) {}

  // Absent when the platform cannot protect (the reason is logged).
  [[nodiscard]] std::optional<QByteArray> protect(const QByteArray& clear) const;
  // Absent when the bytes were not protected by this user (and key), or were changed.
  [[nodiscard]] std::optional<QByteArray> unprotect(const QByteArray& protectedBytes) const;

  // The text form kept in JSON documents: kTextPrefix followed by Base64.
  [[nodiscard]] std::optional<QString> protectText(const QString& clear) const;
  [[nodiscard]] std::optional<QString> unprotectText(const QString& text) const;
  // Whether `text` has the protected text form (anything else is a clear value
  // written by an earlier version).
  [[nodiscard]] static bool isProtectedText(const QString& text);

  static constexpr auto kTextPrefix = "protected:v1:";

 private:
  [[nodiscard]] QString keyDirPath() const;

  QString keyDirPath_;
};

// The process-wide instance, keyed in the home directory.
DataProtection& dataProtection();
