/*
 * Computes SHA-256 through an OpenSSL digest context, which is set up on construction, fed by
 * updates and read out once at the end. The EVP calls report success as 1, and other results go to
 * failFast.
 */
#include <openssl/evp.h>

#include "common/os_error.h"
#include "process/sha256.h"

namespace lumvik {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    failFast("SHA-256 could not be initialised");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::update(const void* data, size_t size) {
  if (EVP_DigestUpdate(state_->context, data, size) != 1) failFast("SHA-256 update failed");
}

std::string Sha256::finishHex() {
  // Sized for OpenSSL's largest digest; `length` receives the 32 bytes SHA-256 really fills.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1) failFast("SHA-256 final failed");
  return toLowerHex(digest, length);
}

}  // namespace lumvik
