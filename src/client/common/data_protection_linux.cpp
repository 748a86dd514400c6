// The Linux stand-in for the per-user data protection: AES-256-GCM with a random
// 256-bit key kept in a file of mode 0600 that only this user can read.
//
// Protected bytes: version (1) | nonce (12) | cipher text | tag (16).

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "common/crypto_module.h"
#include "common/data_protection.h"
#include "common/print.h"
#include "common/utils.h"

namespace {

constexpr unsigned char kVersion = 1;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// Authenticated with each message, so protect() and unprotect() must use the same bytes; changing
// them makes stored values unreadable. The calls pass sizeof - 1 to leave out the terminating
// zero.
constexpr char kAad[] = "norvale data protection v1";

// Wipes the key when it goes out of scope.
struct Key {
  std::array<unsigned char, kKeySize> bytes{};
  // explicit_bzero, unlike a plain memset, is not dropped by the optimiser although the bytes are
  // never read again.
  ~Key() { explicit_bzero(bytes.data(), bytes.size()); }
};

const unsigned char* aad() { return reinterpret_cast<const unsigned char*>(kAad); }

void warn(const QString& text) { commonPrint().log(QStringLiteral("[DataProtection] ") + text, LogLevel::warning); }

// Reads the key; a file readable by others is tightened to 0600 first.
bool readKey(const QString& path, Key& key) {
  const QByteArray native = QFile::encodeName(path);
  // O_NOFOLLOW makes the open fail if the key's name is a symbolic link.
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Queried through the open descriptor, not the path, so the checks concern the very file that is
  // read below. It must be a regular file of this user holding exactly 32 bytes.
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_size == kKeySize;
  // Mode 0644 leaves 0044 under this mask and is tightened; if that fails, the key is refused.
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
bool createKey(const CryptoModule& crypto, const QString& dirPath, const QString& path) {
  if (!QDir().mkpath(dirPath)) return false;
  Key key;
  if (!crypto.random(key.bytes.data(), kKeySize)) return false;
  // The temporary name lies beside the final one because a hard link cannot cross file systems.
  // O_EXCL makes the open fail if the name is taken.
  const QByteArray temp = QFile::encodeName(path + QStringLiteral(".") + Utils::id());
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  // fsync comes before the link, so the final name does not appear before the key's bytes are
  // flushed.
  bool ok = ::write(fd, key.bytes.data(), kKeySize) == kKeySize && ::fsync(fd) == 0;
  ::close(fd);
  // EEXIST: another process made the key first; that key is used.
  if (ok) ok = ::link(temp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
  ::unlink(temp.constData());
  return ok;
}

}  // namespace

std::optional<QByteArray> DataProtection::protect(const QByteArray& clear) const {
  const auto* crypto = cryptoModule();
  if (!crypto) {
    warn(QStringLiteral("the crypto module cannot be loaded"));
    return std::nullopt;
  }
  const QString dir = keyDirPath();
  const QString path = QDir(dir).filePath(QString::fromLatin1(kKeyFileName));
  Key key;
  // createKey() does not hand back its key: another process may have won the race, so the key is
  // taken from the file in either case.
  if (!QFile::exists(path) && !createKey(*crypto, dir, path)) {
    warn(QStringLiteral("cannot create the key file"));
    return std::nullopt;
  }
  if (!readKey(path, key)) return std::nullopt;

  // Five clear bytes give 1 + 12 + 5 + 16 = 34.
  QByteArray out(1 + kNonceSize + clear.size() + kTagSize, Qt::Uninitialized);
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  bytes[0] = kVersion;
  unsigned char* nonce = bytes + 1;
  unsigned char* cipherText = nonce + kNonceSize;
  // A new nonce for each call: repeating one under the same key would break GCM's secrecy and
  // authentication.
  if (!crypto->random(nonce, kNonceSize)) return std::nullopt;
  if (!crypto->aes256Gcm(true, key.bytes.data(), nonce, aad(), int(sizeof kAad - 1),
                         reinterpret_cast<const unsigned char*>(clear.constData()), int(clear.size()), cipherText,
                         cipherText + clear.size()))
    return std::nullopt;
  return out;
}

std::optional<QByteArray> DataProtection::unprotect(const QByteArray& protectedBytes) const {
  // The minimum is 29 bytes, the form of an empty clear text; it keeps `cipherLength` from going
  // negative.
  if (protectedBytes.size() < 1 + kNonceSize + kTagSize) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(protectedBytes.constData());
  if (bytes[0] != kVersion) return std::nullopt;
  const unsigned char* nonce = bytes + 1;
  const unsigned char* cipherText = nonce + kNonceSize;
  const int cipherLength = int(protectedBytes.size()) - 1 - kNonceSize - kTagSize;
  std::array<unsigned char, kTagSize> tag{};
  // Copied because aes256Gcm takes a writable tag pointer, while the input is const.
  std::copy_n(cipherText + cipherLength, kTagSize, tag.begin());

  const auto* crypto = cryptoModule();
  if (!crypto) {
    warn(QStringLiteral("the crypto module cannot be loaded"));
    return std::nullopt;
  }
  Key key;
  const QString path = QDir(keyDirPath()).filePath(QString::fromLatin1(kKeyFileName));
  // No key is created here, since a new one could not open bytes protected under the old.
  if (!QFile::exists(path)) {
    warn(QStringLiteral("key file is missing"));
    return std::nullopt;
  }
  if (!readKey(path, key)) return std::nullopt;

  QByteArray clear(cipherLength, Qt::Uninitialized);
  // False when the tag does not match, as with another key or altered bytes; the buffer is then
  // discarded.
  if (!crypto->aes256Gcm(false, key.bytes.data(), nonce, aad(), int(sizeof kAad - 1), cipherText, cipherLength,
                         reinterpret_cast<unsigned char*>(clear.data()), tag.data()))
    return std::nullopt;
  return clear;
}
