#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

// The current user's registry (HKEY_CURRENT_USER): URL-scheme classes and the
// start-with-system values. Keys are written with backslashes, e.g.
// "Software\\Classes\\karvo"; the empty name stands for a key's default value.
//
// On Windows the real registry; elsewhere a file-backed store in the home
// directory ("registry.json"), written whole to a temporary file and renamed.
namespace platform::registry {

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the key and any missing parent keys. Throws RegistryError.
void setString(const QString& key, const QString& name, const QString& value);
void setBinary(const QString& key, const QString& name, const QByteArray& value);

// None when the key or the value is missing or holds another type.
// Throws RegistryError when the store cannot be read.
[[nodiscard]] std::optional<QString> string(const QString& key, const QString& name);
[[nodiscard]] std::optional<QByteArray> binary(const QString& key, const QString& name);

// Removes one value; a missing key or value is no error. Throws RegistryError.
void removeValue(const QString& key, const QString& name);

}  // namespace platform::registry
