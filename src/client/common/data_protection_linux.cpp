// The Linux stand-in for the per-user data protection: AES-256-GCM with a random
// 256-bit key kept in a file of mode 0600 that only this user can read.
//
// Protected bytes: version (1) | nonce (12) | cipher text | tag (16).

#include <fcntl.h>
#include <cerrno>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <array>
#include <memory>

#include "common/data_protection.h"
#include "common/print.h"
#include "common/utils.h"

namespace {

constexpr unsigned char kVersion = 1;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr char kAad[] = "norvale data protection v1";

// Wipes the key when it goes out of scope.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

void warn(const QString& text) { commonPrint().log(QStringLiteral("[DataProtection] ") + text, LogLevel::warning); }

// Reads the key; a file readable by others is tightened to 0600 first.
bool readKey(const QString& path, Key& key) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_size == kKeySize;
  if (ok && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    warn(QStringLiteral("key file was readable by others; restricted to its owner"));
    ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  }
  if (ok) ok = ::read(fd, key.bytes.data(), kKeySize) == kKeySize;
  ::close(fd);
  if (!ok) warn(QStringLiteral("key file is not usable"));
  return ok;
}

// Creates the key file atomically: written to a private temporary file, then
// linked into place, which never replaces a key that exists already.
bool createKey(const QString& dirPath, const QString& path) {
  if (!QDir().mkpath(dirPath)) return false;
  Key key;
  if (RAND_bytes(key.bytes.data(), kKeySize) != 1) return false;
  const QByteArray temp = QFile::encodeName(path + QStringLiteral(".") + Utils::id());
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  bool ok = ::write(fd, key.bytes.data(), kKeySize) == kKeySize && ::fsync(fd) == 0;
  ::close(fd);
  // EEXIST: another process made the key first; that key is used.
  if (ok) ok = ::link(temp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
  ::unlink(temp.constData());
  return ok;
}

}  // namespace

std::optional<QByteArray> DataProtection::protect(const QByteArray& clear) const {
  const QString dir = keyDirPath();
  const QString path = QDir(dir).filePath(QString::fromLatin1(kKeyFileName));
  Key key;
  if (!QFile::exists(path) && !createKey(dir, path)) {
    warn(QStringLiteral("cannot create the key file"));
    return std::nullopt;
  }
  if (!readKey(path, key)) return std::nullopt;

  QByteArray out(1 + kNonceSize + clear.size() + kTagSize, Qt::Uninitialized);
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  bytes[0] = kVersion;
  unsigned char* nonce = bytes + 1;
  unsigned char* cipherText = nonce + kNonceSize;
  if (RAND_bytes(nonce, kNonceSize) != 1) return std::nullopt;

  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int total = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kAad),
                        int(sizeof kAad - 1)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), cipherText, &length, reinterpret_cast<const unsigned char*>(clear.constData()),
                        int(clear.size())) != 1)
    return std::nullopt;
  total = length;
  if (EVP_EncryptFinal_ex(ctx.get(), cipherText + total, &length) != 1) return std::nullopt;
  total += length;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipherText + total) != 1) return std::nullopt;
  return out;
}

std::optional<QByteArray> DataProtection::unprotect(const QByteArray& protectedBytes) const {
  if (protectedBytes.size() < 1 + kNonceSize + kTagSize) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(protectedBytes.constData());
  if (bytes[0] != kVersion) return std::nullopt;
  const unsigned char* nonce = bytes + 1;
  const unsigned char* cipherText = nonce + kNonceSize;
  const int cipherLength = int(protectedBytes.size()) - 1 - kNonceSize - kTagSize;
  const unsigned char* tag = cipherText + cipherLength;

  Key key;
  const QString path = QDir(keyDirPath()).filePath(QString::fromLatin1(kKeyFileName));
  if (!QFile::exists(path)) {
    warn(QStringLiteral("key file is missing"));
    return std::nullopt;
  }
  if (!readKey(path, key)) return std::nullopt;

  QByteArray clear(cipherLength, Qt::Uninitialized);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kAad),
                        int(sizeof kAad - 1)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &length, cipherText,
                        cipherLength) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char*>(tag)) != 1)
    return std::nullopt;
  int finalLength = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + length, &finalLength) != 1) {
    OPENSSL_cleanse(clear.data(), size_t(clear.size()));
    return std::nullopt;
  }
  return clear;
}
