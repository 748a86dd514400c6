// Windows: the user's DPAPI keys protect the bytes; no key file is involved.

#include <windows.h>
#include <dpapi.h>

#include "common/data_protection.h"
#include "common/print.h"

namespace {

const wchar_t kDescription[] = L"Norvale";

// Extra entropy that binds the protected bytes to this application.
DATA_BLOB entropyBlob() {
  // Unprotecting works only with the same entropy that was used to protect. Changing this text
  // makes all bytes protected earlier unreadable.
  static const char kEntropy[] = "norvale data protection v1";
  // sizeof counts the closing zero, so one is taken off. The array is static, so the pointer stays
  // valid after the return.
  return {DWORD(sizeof kEntropy - 1), reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
}

}  // namespace

std::optional<QByteArray> DataProtection::protect(const QByteArray& clear) const {
  DATA_BLOB in{DWORD(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.constData()))};
  DATA_BLOB entropy = entropyBlob();
  DATA_BLOB out{};
  // With CRYPTPROTECT_UI_FORBIDDEN the call fails instead of showing a prompt.
  if (!CryptProtectData(&in, kDescription, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    commonPrint().log(QStringLiteral("[DataProtection] CryptProtectData failed: %1").arg(GetLastError()),
                      LogLevel::warning);
    return std::nullopt;
  }
  // QByteArray copies the bytes, so the buffer that DPAPI allocated can be freed right after.
  QByteArray result(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
  LocalFree(out.pbData);
  return result;
}

std::optional<QByteArray> DataProtection::unprotect(const QByteArray& protectedBytes) const {
  DATA_BLOB in{DWORD(protectedBytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(protectedBytes.constData()))};
  DATA_BLOB entropy = entropyBlob();
  DATA_BLOB out{};
  // Bytes from another user, altered bytes or other entropy end here; the caller gets no value and
  // nothing is logged.
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
  QByteArray result(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
  // This buffer holds the clear bytes, so it is wiped before it goes back to the heap, and only
  // after the copy is taken.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return result;
}
