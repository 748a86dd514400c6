// The crypto module (norvale_crypto): OpenSSL behind a few C entries, loaded
// by the client on first use (common/crypto_module.h).

#include "common/crypto_runtime/crypto_runtime.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <QtGlobal>

namespace {

struct GroupFree {
  void operator()(EC_GROUP* group) const { EC_GROUP_free(group); }
};
struct PointFree {
  void operator()(EC_POINT* point) const { EC_POINT_free(point); }
};
// Clears the number's memory before freeing it, because the scalar and the shared X are secrets.
struct BnFree {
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

// An uncompressed point: one format byte, then X and Y of 32 bytes each.
constexpr int kPointBytes = 65;
constexpr int kTagBytes = 16;

}  // namespace

// The caller provides buffers of the fixed sizes, as no length is passed for them. `failure` is
// written only when the answer is false, and `x` only by the last step.
extern "C" Q_DECL_EXPORT bool norvale_crypto_ecdh_x(const unsigned char* scalarBytes, const unsigned char* pointBytes,
                                                    unsigned char* x, int* failure) {
  using namespace crypto_runtime;
  const auto fail = [failure](EcdhFailure why) {
    *failure = why;
    return false;
  };
  GroupPtr group(EC_GROUP_new_by_curve_name(NID_secp256k1));
  if (!group) return fail(curveUnavailable);
  BnPtr scalar(BN_bin2bn(scalarBytes, 32, nullptr));
  BnCtxPtr ctx(BN_CTX_new());
  PointPtr point(EC_POINT_new(group.get()));
  PointPtr shared(EC_POINT_new(group.get()));
  BnPtr xNumber(BN_new());
  if (!scalar || !ctx || !point || !shared || !xNumber) return fail(outOfMemory);
  // 0x04 marks the uncompressed form, the one that fills all 65 bytes. EC_POINT_oct2point also
  // refuses coordinates that do not lie on the curve.
  if (pointBytes[0] != 0x04 || EC_POINT_oct2point(group.get(), point.get(), pointBytes, kPointBytes, ctx.get()) != 1)
    return fail(notAPoint);
  // The null argument leaves out the generator term, so the result is point × scalar alone. A
  // scalar of 0 gives the point at infinity, which has no X. BN_bn2binpad pads on the left, so an
  // X that fits in 31 bytes still fills 32.
  if (EC_POINT_mul(group.get(), shared.get(), nullptr, point.get(), scalar.get(), ctx.get()) != 1 ||
      EC_POINT_is_at_infinity(group.get(), shared.get()) == 1 ||
      EC_POINT_get_affine_coordinates(group.get(), shared.get(), xNumber.get(), nullptr, ctx.get()) != 1 ||
      BN_bn2binpad(xNumber.get(), x, 32) != 32)
    return fail(noSharedPoint);
  return true;
}

extern "C" Q_DECL_EXPORT bool norvale_crypto_aes256_cbc_decrypt(const unsigned char* key, const unsigned char* iv,
                                                                const unsigned char* in, int length,
                                                                unsigned char* out) {
  CipherCtxPtr aes(EVP_CIPHER_CTX_new());
  if (!aes || EVP_DecryptInit_ex(aes.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1) return false;
  // With padding on, the final call would check and strip padding bytes; here the caller receives
  // each block as decrypted.
  EVP_CIPHER_CTX_set_padding(aes.get(), 0);
  int written = 0;
  int tail = 0;
  // A length of 48 gives written 48 and tail 0; a length of 50 fails in the final call, because 2
  // bytes make no whole block. `out` may be partly filled when the answer is false.
  return EVP_DecryptUpdate(aes.get(), out, &written, in, length) == 1 &&
         EVP_DecryptFinal_ex(aes.get(), out + written, &tail) == 1 && written + tail == length;
}

extern "C" Q_DECL_EXPORT bool norvale_crypto_aes256_gcm(bool encrypt, const unsigned char* key,
                                                        const unsigned char* nonce, const unsigned char* aad,
                                                        int aadLength, const unsigned char* in, int length,
                                                        unsigned char* out, unsigned char* tag) {
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  // No nonce length is set, so OpenSSL's GCM default of 12 bytes applies.
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce, encrypt ? 1 : 0) != 1) return false;
  int written = 0;
  // A null output marks the bytes as additional data: authenticated, not encrypted. They must go
  // in before the text. The second call overwrites `written`, which then counts text only.
  if (EVP_CipherUpdate(ctx.get(), nullptr, &written, aad, aadLength) != 1 ||
      EVP_CipherUpdate(ctx.get(), out, &written, in, length) != 1)
    return false;
  // When decrypting, the expected tag must be in place before the final call, which compares it.
  if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1) return false;
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) {
    // Decrypted bytes reach `out` before the tag is checked, so they are wiped when the check
    // fails.
    OPENSSL_cleanse(out, static_cast<size_t>(length));
    return false;
  }
  // The tag exists only after the final call, hence is fetched last.
  return !encrypt || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
}

extern "C" Q_DECL_EXPORT bool norvale_crypto_random(unsigned char* out, int length) {
  // Compared with 1 because RAND_bytes can also return -1, which would convert to true.
  return RAND_bytes(out, length) == 1;
}
