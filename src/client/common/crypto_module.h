#pragma once

// The crypto module (norvale_crypto) beside the program, loaded on the first
// call and never unloaded, so start-up does not map the crypto library.

#include "common/crypto_runtime/crypto_runtime.h"

struct CryptoModule {
  crypto_runtime::EcdhX ecdhX = nullptr;
  crypto_runtime::Aes256CbcDecrypt aes256CbcDecrypt = nullptr;
  crypto_runtime::Aes256Gcm aes256Gcm = nullptr;
  crypto_runtime::Random random = nullptr;
};

// The loaded module; null when it cannot be loaded.
[[nodiscard]] const CryptoModule* cryptoModule();
