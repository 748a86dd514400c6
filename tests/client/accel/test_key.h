/*
 * Makes a secp256k1 key pair and enciphers bytes for its holder with an elliptic-curve key
 * agreement and AES-256-CBC. The constructor fixes the receiver's scalar and public point, and
 * each encipherment draws its own ephemeral scalar and IV, so equal inputs give different texts.
 * The SHA-256 of the shared point's x coordinate is the AES key. Only the ephemeral point, the IV
 * and the ciphertext travel, and the receiver rebuilds the key from that point and its own scalar.
 */
#pragma once

// The publisher's side of the remote configuration's cipher, for tests and
// benchmarks: a secp256k1 key pair made on the spot and an encipherer.

#include <QByteArray>
#include <QString>
#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace accel_test {

// A secp256k1 key pair made for the test, and the publisher's side of the cipher.
class TestKey {
 public:
  // The group must exist first, since it supplies the scalar's upper bound and the point's curve.
  // EC_POINT_mul takes its third argument as the generator's factor, so the public point is scalar
  // times generator.
  TestKey() {
    group_.reset(EC_GROUP_new_by_curve_name(NID_secp256k1));
    scalar_.reset(BN_new());
    BN_rand_range(scalar_.get(), EC_GROUP_get0_order(group_.get()));
    point_.reset(EC_POINT_new(group_.get()));
    EC_POINT_mul(group_.get(), point_.get(), scalar_.get(), nullptr, nullptr, nullptr);
  }

  // The private key in its setting's form.
  [[nodiscard]] QString privateKeyBase64() const {
    // Left-padding keeps a scalar with leading zero bytes at 32 bytes, hence always 44 base64
    // characters.
    QByteArray bytes(32, '\0');
    BN_bn2binpad(scalar_.get(), reinterpret_cast<unsigned char*>(bytes.data()), 32);
    return QString::fromLatin1(bytes.toBase64());
  }

  // text() joins bytes 0-64 (point), 65-80 (IV) and the ciphertext from 81 on. sharedX stays out
  // of it because the AES key follows from it.
  struct Parts {
    QByteArray point;   // 65 bytes
    QByteArray sharedX; // 32 bytes
    QByteArray iv;
    QByteArray cipher;
    [[nodiscard]] QString text() const { return QString::fromLatin1((point + iv + cipher).toBase64()); }
  };

  // Enciphers `plain` as it stands (no padding is added: the caller pads).
  [[nodiscard]] Parts encipherRaw(const QByteArray& plain) const {
    Parts parts;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> ephemeral(BN_new(), BN_free);
    BN_rand_range(ephemeral.get(), EC_GROUP_get0_order(group_.get()));
    std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> publicPoint(EC_POINT_new(group_.get()), EC_POINT_free);
    std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> shared(EC_POINT_new(group_.get()), EC_POINT_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> x(BN_new(), BN_free);
    EC_POINT_mul(group_.get(), publicPoint.get(), ephemeral.get(), nullptr, nullptr, nullptr);
    // With e ephemeral, d private and G the generator, this is e(dG), which equals d(eG), the
    // product the receiver can form.
    EC_POINT_mul(group_.get(), shared.get(), nullptr, point_.get(), ephemeral.get(), nullptr);
    EC_POINT_get_affine_coordinates(group_.get(), shared.get(), x.get(), nullptr, nullptr);
    parts.point = QByteArray(65, '\0');
    // Uncompressed form is one prefix byte and two 32-byte coordinates, so 65 bytes.
    EC_POINT_point2oct(group_.get(), publicPoint.get(), POINT_CONVERSION_UNCOMPRESSED,
                       reinterpret_cast<unsigned char*>(parts.point.data()), 65, nullptr);
    parts.sharedX = QByteArray(32, '\0');
    BN_bn2binpad(x.get(), reinterpret_cast<unsigned char*>(parts.sharedX.data()), 32);
    unsigned char key[32];
    SHA256(reinterpret_cast<const unsigned char*>(parts.sharedX.constData()), 32, key);
    parts.iv = QByteArray(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(parts.iv.data()), 16);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key,
                       reinterpret_cast<const unsigned char*>(parts.iv.constData()));
    // With padding off, EVP_EncryptFinal_ex fails unless the input length is a multiple of 16.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One spare block for the cipher's output; the resize below cuts the buffer to the bytes
    // written.
    parts.cipher = QByteArray(plain.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(parts.cipher.data());
    EVP_EncryptUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), out + written, &tail);
    parts.cipher.resize(written + tail);
    return parts;
  }

  // PKCS#7 padding, then the cipher form.
  [[nodiscard]] QString encipher(const QByteArray& plain) const { return encipherRaw(pkcs7(plain)).text(); }

  // Adds 1 to 16 bytes, each holding the count: 5 bytes gain eleven of value 11, and 16 bytes gain
  // a whole block of value 16.
  [[nodiscard]] static QByteArray pkcs7(QByteArray plain) {
    const int pad = 16 - static_cast<int>(plain.size() % 16);
    plain.append(QByteArray(pad, static_cast<char>(pad)));
    return plain;
  }

 private:
  std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group_{nullptr, EC_GROUP_free};
  std::unique_ptr<BIGNUM, decltype(&BN_free)> scalar_{nullptr, BN_free};
  std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> point_{nullptr, EC_POINT_free};
};

}  // namespace accel_test
