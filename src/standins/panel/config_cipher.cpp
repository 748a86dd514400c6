/*
 * Enciphers bytes for the holder of a secp256k1 key by a one-time Diffie-Hellman exchange.
 * encipher() derives the recipient's public point from the private key it is given, multiplies it
 * by a fresh scalar and hashes the shared X into an AES key. Its output puts the one-time point
 * first, then the IV, then the cipher text, so the key holder can rebuild the same AES key.
 * generatePrivateKey() makes keys in the form encipher() accepts, and OpenSSL failures passed to
 * check() surface as std::runtime_error.
 */
#include "config_cipher.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace panel {

namespace {

// Carries the OpenSSL free function in the type, so the handles below are released even when
// check() throws halfway; scalars use BN_clear_free, which wipes them first.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;

void check(int ok, const char* what) {
  if (ok != 1) throw std::runtime_error(what);
}

// A random scalar in [1, n).
Bn randomScalar(const EC_GROUP* group) {
  Bn scalar(BN_new());
  check(scalar ? 1 : 0, "out of memory");
  check(BN_rand_range(scalar.get(), EC_GROUP_get0_order(group)), "no random number");
  // Zero would give the point at infinity, which has no X to hash, so it becomes 1.
  if (BN_is_zero(scalar.get())) check(BN_one(scalar.get()), "no random number");
  return scalar;
}

}  // namespace

QString generatePrivateKey() {
  Group group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  const auto scalar = randomScalar(group.get());
  QByteArray bytes(32, '\0');
  // Pads on the left, so a scalar with leading zero bytes still fills the 32 bytes encipher()
  // insists on.
  BN_bn2binpad(scalar.get(), reinterpret_cast<unsigned char*>(bytes.data()), 32);
  return QString::fromLatin1(bytes.toBase64());
}

QString encipher(const QByteArray& plain, const QString& privateKeyBase64) {
  const auto key = QByteArray::fromBase64(privateKeyBase64.trimmed().toLatin1());
  if (key.size() != 32) throw std::runtime_error("the private key is not 32 bytes of Base64");
  Group group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  BnCtx ctx(BN_CTX_new());
  Bn privateScalar(BN_bin2bn(reinterpret_cast<const unsigned char*>(key.constData()), 32, nullptr));
  Point recipient(EC_POINT_new(group.get()));
  check(EC_POINT_mul(group.get(), recipient.get(), privateScalar.get(), nullptr, nullptr, ctx.get()), "bad key");

  // One-time key pair; the shared point is its scalar times the recipient's point.
  const auto ephemeral = randomScalar(group.get());
  Point ephemeralPoint(EC_POINT_new(group.get()));
  Point shared(EC_POINT_new(group.get()));
  Bn x(BN_new());
  check(EC_POINT_mul(group.get(), ephemeralPoint.get(), ephemeral.get(), nullptr, nullptr, ctx.get()), "curve");
  // Equals the private scalar times the one-time point, which the key holder can compute from the
  // first 65 output bytes.
  check(EC_POINT_mul(group.get(), shared.get(), nullptr, recipient.get(), ephemeral.get(), ctx.get()), "curve");
  check(EC_POINT_get_affine_coordinates(group.get(), shared.get(), x.get(), nullptr, ctx.get()), "curve");
  unsigned char xBytes[32];
  BN_bn2binpad(x.get(), xBytes, 32);
  unsigned char aesKey[32];
  SHA256(xBytes, sizeof xBytes, aesKey);

  QByteArray out(65, '\0');
  check(EC_POINT_point2oct(group.get(), ephemeralPoint.get(), POINT_CONVERSION_UNCOMPRESSED,
                           reinterpret_cast<unsigned char*>(out.data()), 65, ctx.get()) == 65
            ? 1
            : 0,
        "curve");
  unsigned char iv[16];
  check(RAND_bytes(iv, sizeof iv), "no random number");
  out.append(reinterpret_cast<const char*>(iv), sizeof iv);

  CipherCtx aes(EVP_CIPHER_CTX_new());
  check(EVP_EncryptInit_ex(aes.get(), EVP_aes_256_cbc(), nullptr, aesKey, iv), "aes");
  // PKCS#7 adds 1 to 16 bytes: 20 plain bytes give 16 from the update and 16 from the final call,
  // and the 36-byte buffer is then cut to 32.
  QByteArray cipher(plain.size() + 16, '\0');
  int written = 0;
  int tail = 0;
  auto* target = reinterpret_cast<unsigned char*>(cipher.data());
  check(EVP_EncryptUpdate(aes.get(), target, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<int>(plain.size())),
        "aes");
  check(EVP_EncryptFinal_ex(aes.get(), target + written, &tail), "aes");
  cipher.resize(written + tail);
  out += cipher;
  return QString::fromLatin1(out.toBase64());
}

}  // namespace panel
