/*
 * Turns an enciphered configuration text back into plain text with the installed private key. The
 * key is loaded on first use and kept in one process-wide state, together with any failure to load
 * it. Deciphering splits the input into point, initialisation vector and cipher text, derives the
 * AES key from the shared point, decrypts and strips the padding. Failures detected along the way
 * are thrown as CipherError.
 */
#include "account/security/ecc_cipher.h"

#include <QCryptographicHash>
#include <cstring>
#include <memory>
#include <mutex>

#include "account/config/accel_settings.h"
#include "account/security/base64.h"
#include "common/crypto_module.h"

namespace {

// The private scalar, read once and then only read.
struct KeyState {
  // A once_flag cannot be reset, so forgetting the key means replacing the whole object, which
  // reloadKey does.
  std::once_flag once;
  QByteArray scalar;
  std::exception_ptr error;
};

// Returns the owning pointer by reference so that reloadKey can swap the state behind it.
std::unique_ptr<KeyState>& keyState() {
  static auto state = std::make_unique<KeyState>();
  return state;
}

QByteArray strictBase64(const QString& text, const char* what) {
  auto decoded = decodeBase64Strict(text.toLatin1());
  if (!decoded) throw CipherError(std::string(what) + " is not valid Base64");
  return *std::move(decoded);
}

// The exception is stored instead of leaving call_once, which would otherwise count the call as
// not done and run it again. A failed load is therefore rethrown to later callers until reloadKey.
void loadKey(KeyState& state) {
  try {
    const auto key = accelSettings().configPrivateKey;
    if (key.isEmpty()) throw CipherError("no configuration key is installed");
    const auto bytes = strictBase64(key, "the configuration key");
    if (bytes.size() != 32) throw CipherError("the configuration key is not 32 bytes long");
    // A scalar of zero yields no point with an X coordinate, so no key could be derived from it.
    if (bytes.count('\0') == bytes.size()) throw CipherError("the configuration key is not valid");
    state.scalar = bytes;
  } catch (...) {
    state.error = std::current_exception();
  }
}

const KeyState& loadedKey() {
  auto& state = *keyState();
  std::call_once(state.once, [&state] { loadKey(state); });
  if (state.error) std::rethrow_exception(state.error);
  return state;
}

}  // namespace

// Call this only while no deciphering runs: the old state is destroyed here, and references
// returned by loadedKey point into it.
void EccCipher::reloadKey() { keyState() = std::make_unique<KeyState>(); }

std::array<std::uint8_t, 32> EccCipher::_sha256(const QByteArray& bytes) {
  std::array<std::uint8_t, 32> digest{};
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  std::memcpy(digest.data(), hash.constData(), digest.size());
  return digest;
}

QByteArray EccCipher::_bigIntToBytes(const QByteArray& bigEndian) {
  // A 33-byte number loses its first byte, and a 30-byte one gains two zero bytes in front.
  if (bigEndian.size() >= 32) return bigEndian.right(32);
  return QByteArray(32 - bigEndian.size(), '\0') + bigEndian;
}

// The key is loaded before the text is decoded, so a missing key is reported ahead of a malformed
// text.
QString EccCipher::decrypt(const QString& text) {
  (void)loadedKey();
  return QString::fromUtf8(decryptBytes(strictBase64(text, "the cipher text")));
}

QByteArray EccCipher::decryptBytes(const QByteArray& bytes, bool checkUtf8) {
  const auto& key = loadedKey();
  // The minimum is 65 + 16 + 16 = 97 bytes. It guarantees at least one cipher block, which the
  // read of the last plain byte below relies on.
  if (bytes.size() < kMinBytes) throw CipherError("密文长度不足");
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());

  const auto* crypto = cryptoModule();
  if (!crypto) throw CipherError("the crypto module cannot be loaded");

  // Shared point: the publisher's point times the private scalar.
  QByteArray xBytes(32, '\0');
  int failure = 0;
  if (!crypto->ecdhX(reinterpret_cast<const unsigned char*>(key.scalar.constData()), raw,
                     reinterpret_cast<unsigned char*>(xBytes.data()), &failure)) {
    switch (failure) {
      case crypto_runtime::curveUnavailable:
        throw CipherError("the curve secp256k1 is not available");
      case crypto_runtime::notAPoint:
        throw CipherError("the public point is not a point of secp256k1");
      case crypto_runtime::outOfMemory:
        throw CipherError("out of memory");
      default:
        throw CipherError("the shared point cannot be computed");
    }
  }
  // All 32 bytes of X are hashed, leading zeros included, since dropping one would give a
  // different key.
  const auto aesKey = _sha256(xBytes);

  // An input of 113 bytes leaves 113 - 65 - 16 = 32, two whole blocks.
  const int cipherLength = static_cast<int>(bytes.size()) - kPointBytes - kIvBytes;
  if (cipherLength % kBlockBytes != 0) throw CipherError("the cipher text ends with an incomplete block");

  // AES-256-CBC without a padding check there: only the last byte is read.
  QByteArray plain(cipherLength, '\0');
  if (!crypto->aes256CbcDecrypt(aesKey.data(), raw + kPointBytes, raw + kPointBytes + kIvBytes, cipherLength,
                                reinterpret_cast<unsigned char*>(plain.data())))
    throw CipherError("the block cipher failed");

  // The last byte tells how many bytes to remove, from 1 to 16. A value of 16 removes a whole
  // block.
  const int padding = static_cast<unsigned char>(plain.back());
  if (padding < 1 || padding > kBlockBytes) throw CipherError("填充无效");
  plain.chop(padding);

  if (checkUtf8 && !QByteArrayView(plain).isValidUtf8()) throw CipherError("the plain text is not valid UTF-8");
  return plain;
}
