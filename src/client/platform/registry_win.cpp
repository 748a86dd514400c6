/*
 * Reads and writes string and binary values under HKEY_CURRENT_USER through the Win32 registry
 * functions. Both setters go through setRaw, which creates the key on the way, and both readers
 * through getRaw, which deals in plain bytes. A missing value or one of another type becomes an
 * empty result on reading; other failures pass through check and surface as RegistryError.
 */
#include "platform/registry.h"

#include <windows.h>

#include <vector>

namespace platform::registry {
namespace {

std::wstring wide(const QString& text) { return text.toStdWString(); }

QString errorText(const char* what, LSTATUS status) {
  return QStringLiteral("%1 failed with code %2").arg(QString::fromLatin1(what)).arg(status);
}

void check(const char* what, LSTATUS status) {
  // These functions return their error code directly, so the status is tested here and
  // GetLastError plays no part.
  if (status != ERROR_SUCCESS) throw RegistryError(errorText(what, status).toStdString());
}

void setRaw(const QString& key, const QString& name, DWORD type, const void* data, DWORD size) {
  HKEY handle = nullptr;
  // Opens the key when it exists and otherwise creates it with its parents; the handle is asked
  // only for the right to set values.
  check("RegCreateKeyExW", RegCreateKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_SET_VALUE, nullptr, &handle, nullptr));
  const auto valueName = wide(name);
  // A null name addresses the key's default value, which callers request with an empty name.
  const auto status = RegSetValueExW(handle, valueName.empty() ? nullptr : valueName.c_str(), 0, type,
                                     static_cast<const BYTE*>(data), size);
  // Closed before the status is checked, because check may throw and the handle would then leak.
  RegCloseKey(handle);
  check("RegSetValueExW", status);
}

// The value's bytes when it exists with the given type.
std::optional<std::vector<BYTE>> getRaw(const QString& key, const QString& name, DWORD wantedType) {
  const auto subKey = wide(key);
  const auto valueName = wide(name);
  // The flag makes RegGetValueW refuse a value of any other type, which is reported as
  // ERROR_UNSUPPORTED_TYPE.
  const DWORD flags = wantedType == REG_SZ ? RRF_RT_REG_SZ : RRF_RT_REG_BINARY;
  DWORD size = 0;
  // With no buffer given, this call only reports the size in bytes.
  auto status = RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.empty() ? nullptr : valueName.c_str(),
                             flags, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE) return std::nullopt;
  check("RegGetValueW", status);
  std::vector<BYTE> data(size);
  // The value may be deleted or change type between the two calls, so the same two codes are
  // checked again afterwards.
  status = RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.empty() ? nullptr : valueName.c_str(), flags,
                        nullptr, data.data(), &size);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE) return std::nullopt;
  check("RegGetValueW", status);
  // The second call stores the number of bytes really copied, which can be less than the size
  // first announced.
  data.resize(size);
  return data;
}

}  // namespace

void setString(const QString& key, const QString& name, const QString& value) {
  const auto text = wide(value);
  // The size is in bytes and includes the terminator: "abc" is passed as (3 + 1) * 2 = 8.
  setRaw(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void setBinary(const QString& key, const QString& name, const QByteArray& value) {
  setRaw(key, name, REG_BINARY, value.constData(), static_cast<DWORD>(value.size()));
}

std::optional<QString> string(const QString& key, const QString& name) {
  const auto data = getRaw(key, name, REG_SZ);
  if (!data) return std::nullopt;
  const auto* chars = reinterpret_cast<const wchar_t*>(data->data());
  // Counts back from bytes to characters and then drops the terminators: 8 bytes give 4
  // characters, of which the loop keeps the 3 of "abc".
  auto length = data->size() / sizeof(wchar_t);
  while (length > 0 && chars[length - 1] == L'\0') --length;
  return QString::fromWCharArray(chars, static_cast<qsizetype>(length));
}

std::optional<QByteArray> binary(const QString& key, const QString& name) {
  const auto data = getRaw(key, name, REG_BINARY);
  if (!data) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size()));
}

void removeValue(const QString& key, const QString& name) {
  const auto valueName = wide(name);
  const auto status =
      RegDeleteKeyValueW(HKEY_CURRENT_USER, wide(key).c_str(), valueName.empty() ? nullptr : valueName.c_str());
  // Also covers a missing key, so removing twice is harmless.
  if (status == ERROR_FILE_NOT_FOUND) return;
  check("RegDeleteKeyValueW", status);
}

}  // namespace platform::registry
