#pragma once

// The entry of the crypto module (norvale_crypto): the client loads it on the
// first cipher operation, so start-up does not map the crypto library. Each
// function answers true on success.

#include <cstddef>

namespace crypto_runtime {

// bool norvale_crypto_ecdh_x(const unsigned char scalar[32], const unsigned char point[65],
//                            unsigned char x[32], int* failure):
// the X coordinate of point × scalar on secp256k1; on failure *failure names the step.
enum EcdhFailure : int { curveUnavailable = 1, notAPoint = 2, noSharedPoint = 3, outOfMemory = 4 };
inline constexpr const char* kEcdhX = "norvale_crypto_ecdh_x";
using EcdhX = bool (*)(const unsigned char*, const unsigned char*, unsigned char*, int*);

// bool norvale_crypto_aes256_cbc_decrypt(const unsigned char key[32], const unsigned char iv[16],
//                                        const unsigned char* in, int length, unsigned char* out):
// whole blocks, no padding removed (out holds length bytes).
inline constexpr const char* kAes256CbcDecrypt = "norvale_crypto_aes256_cbc_decrypt";
using Aes256CbcDecrypt = bool (*)(const unsigned char*, const unsigned char*, const unsigned char*, int,
                                  unsigned char*);

// bool norvale_crypto_aes256_gcm(bool encrypt, const unsigned char key[32], const unsigned char nonce[12],
//                                const unsigned char* aad, int aadLength, const unsigned char* in, int length,
//                                unsigned char* out, unsigned char tag[16]):
// encrypting writes the tag; decrypting checks it.
inline constexpr const char* kAes256Gcm = "norvale_crypto_aes256_gcm";
using Aes256Gcm = bool (*)(bool, const unsigned char*, const unsigned char*, const unsigned char*, int,
                           const unsigned char*, int, unsigned char*, unsigned char*);

// bool norvale_crypto_random(unsigned char* out, int length): cryptographically strong bytes.
inline constexpr const char* kRandom = "norvale_crypto_random";
using Random = bool (*)(unsigned char*, int);

}  // namespace crypto_runtime
