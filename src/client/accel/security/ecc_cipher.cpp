/*
 * Decrypts messages made of an uncompressed secp256k1 point, an initialisation vector and
 * AES-256-CBC blocks. The point is multiplied by the configured private scalar, and the SHA-256
 * digest of the result's x coordinate becomes the AES key. The scalar and curve are loaded on
 * first use and shared by later calls until `reloadKey` replaces them. Failures are reported as
 * `CipherError`.
 */
#include "accel/security/ecc_cipher.h"

#include <memory>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/sha.h>

#include "accel/config/accel_settings.h"
#include "accel/security/base64.h"

namespace {

struct GroupFree {
  void operator()(EC_GROUP* group) const { EC_GROUP_free(group); }
};
struct PointFree {
  void operator()(EC_POINT* point) const { EC_POINT_free(point); }
};
struct BnFree {
  // Wipes the number before freeing it, since these pointers hold the private scalar and the
  // shared coordinate.
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using GroupPtr = std::unique_ptr<EC_GROUP, GroupFree>;
using PointPtr = std::unique_ptr<EC_POINT, PointFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The curve and the private scalar, built once and then only read.
struct KeyState {
  // A `once_flag` cannot be reset, so loading again takes a whole new `KeyState`.
  std::once_flag once;
  GroupPtr group;
  BnPtr scalar;
  std::exception_ptr error;
};

std::unique_ptr<KeyState>& keyState() {
  static auto state = std::make_unique<KeyState>();
  return state;
}

QByteArray strictBase64(const QString& text, const char* what) {
  auto decoded = decodeBase64Strict(text.toLatin1());
  if (!decoded) throw CipherError(std::string(what) + " is not valid Base64");
  return *std::move(decoded);
}

// Lets no exception out: one leaving `call_once` would keep the flag unset and the next call would
// load again. The error is stored instead, and `loadedKey` rethrows it on every call.
void loadKey(KeyState& state) {
  try {
    const auto key = accelSettings().configPrivateKey;
    if (key.isEmpty()) throw CipherError("no configuration key is installed");
    const auto bytes = strictBase64(key, "the configuration key");
    if (bytes.size() != 32) throw CipherError("the configuration key is not 32 bytes long");
    state.group.reset(EC_GROUP_new_by_curve_name(NID_secp256k1));
    if (!state.group) throw CipherError("the curve secp256k1 is not available");
    state.scalar.reset(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), 32, nullptr));
    // A zero scalar would turn every point into the point at infinity.
    if (!state.scalar || BN_is_zero(state.scalar.get())) throw CipherError("the configuration key is not valid");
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

// Also drops a stored error; the key itself is read again at the next decryption.
void EccCipher::reloadKey() { keyState() = std::make_unique<KeyState>(); }

std::array<std::uint8_t, 32> EccCipher::_sha256(const QByteArray& bytes) {
  std::array<std::uint8_t, 32> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()), digest.data());
  return digest;
}

// Fits a big-endian number to 32 bytes: 30 bytes get two zeros in front, while 33 bytes lose the
// first.
QByteArray EccCipher::_bigIntToBytes(const QByteArray& bigEndian) {
  if (bigEndian.size() >= 32) return bigEndian.right(32);
  return QByteArray(32 - bigEndian.size(), '\0') + bigEndian;
}

// The key is loaded first, so a missing key is reported before any fault in the text.
QString EccCipher::decrypt(const QString& text) {
  (void)loadedKey();
  return QString::fromUtf8(decryptBytes(strictBase64(text, "the cipher text")));
}

QByteArray EccCipher::decryptBytes(const QByteArray& bytes, bool checkUtf8) {
  const auto& key = loadedKey();
  if (bytes.size() < kMinBytes) throw CipherError("密文长度不足");
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());

  // Shared point: the publisher's point times the private scalar.
  BnCtxPtr ctx(BN_CTX_new());
  PointPtr point(EC_POINT_new(key.group.get()));
  PointPtr shared(EC_POINT_new(key.group.get()));
  BnPtr x(BN_new());
  if (!ctx || !point || !shared || !x) throw CipherError("out of memory");
  // 0x04 marks the uncompressed form; without this test OpenSSL would also take the hybrid forms.
  // The conversion itself fails for coordinates that are off the curve.
  if (raw[0] != 0x04 || EC_POINT_oct2point(key.group.get(), point.get(), raw, kPointBytes, ctx.get()) != 1)
    throw CipherError("the public point is not a point of secp256k1");
  if (EC_POINT_mul(key.group.get(), shared.get(), nullptr, point.get(), key.scalar.get(), ctx.get()) != 1 ||
      EC_POINT_is_at_infinity(key.group.get(), shared.get()) == 1 ||
      EC_POINT_get_affine_coordinates(key.group.get(), shared.get(), x.get(), nullptr, ctx.get()) != 1)
    throw CipherError("the shared point cannot be computed");
  QByteArray xBytes(32, '\0');
  // Padding keeps leading zeros. The digest covers all 32 bytes, so a shorter x would give a
  // different key.
  if (BN_bn2binpad(x.get(), reinterpret_cast<unsigned char*>(xBytes.data()), 32) != 32)
    throw CipherError("the shared point cannot be computed");
  const auto aesKey = _sha256(xBytes);

  // With a 65-byte point and a 16-byte vector, a message of 113 bytes leaves 32, or two blocks.
  const int cipherLength = static_cast<int>(bytes.size()) - kPointBytes - kIvBytes;
  if (cipherLength % kBlockBytes != 0) throw CipherError("the cipher text ends with an incomplete block");

  // AES-256-CBC without OpenSSL's padding check: only the last byte is read.
  CipherCtxPtr aes(EVP_CIPHER_CTX_new());
  if (!aes || EVP_DecryptInit_ex(aes.get(), EVP_aes_256_cbc(), nullptr, aesKey.data(), raw + kPointBytes) != 1)
    throw CipherError("the block cipher cannot start");
  // Must precede the final call, which would otherwise check and strip the padding itself.
  EVP_CIPHER_CTX_set_padding(aes.get(), 0);
  QByteArray plain(cipherLength, '\0');
  int written = 0;
  int tail = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  if (EVP_DecryptUpdate(aes.get(), out, &written, raw + kPointBytes + kIvBytes, cipherLength) != 1 ||
      EVP_DecryptFinal_ex(aes.get(), out + written, &tail) != 1)
    throw CipherError("the block cipher failed");
  plain.resize(written + tail);

  // The cast keeps bytes above 127 from turning negative. A last byte of 5 removes five bytes; 16
  // removes a whole block.
  const int padding = static_cast<unsigned char>(plain.back());
  if (padding < 1 || padding > kBlockBytes) throw CipherError("填充无效");
  plain.chop(padding);

  // Checked here because `QString::fromUtf8` replaces invalid sequences without reporting them.
  if (checkUtf8 && !QByteArrayView(plain).isValidUtf8()) throw CipherError("the plain text is not valid UTF-8");
  return plain;
}
