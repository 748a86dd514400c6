/*
 * Computes SHA-256 through Windows CNG. The constructor opens the algorithm and creates a hash on
 * it, updates feed that hash, and finishing turns its 32 bytes into 64 hexadecimal characters. A
 * failing CNG call in any of these steps goes to failFast.
 */
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "common/os_error.h"
#include "process/sha256.h"

namespace lumvik {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {
// Success and informational NTSTATUS values are not negative; warnings and errors are.
bool ok(NTSTATUS status) { return status >= 0; }
constexpr ULONG kDigestSize = 32;
}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!ok(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !ok(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    failFast("SHA-256 could not be initialised");
  }
}

Sha256::~Sha256() {
  // The hash goes before the algorithm it was created from; null marks a handle never obtained.
  if (state_->hash != nullptr) ::BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) ::BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(const void* data, size_t size) {
  // CNG takes a non-const pointer but only reads the input.
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  if (!ok(::BCryptHashData(state_->hash, bytes, static_cast<ULONG>(size), 0))) {
    failFast("SHA-256 update failed");
  }
}

std::string Sha256::finishHex() {
  unsigned char digest[kDigestSize];
  if (!ok(::BCryptFinishHash(state_->hash, digest, kDigestSize, 0))) failFast("SHA-256 final failed");
  return toLowerHex(digest, kDigestSize);
}

}  // namespace lumvik
