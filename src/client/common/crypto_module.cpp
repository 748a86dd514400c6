/*
 * Resolves the four functions of the crypto module once and hands them out as one table.
 */
#include "common/crypto_module.h"

#include <QLibrary>

#include "common/module_library.h"

const CryptoModule* cryptoModule() {
  // A failed load is remembered too: later calls return null without another try.
  static const CryptoModule loaded = [] {
    CryptoModule m;
    QLibrary library;
    if (!loadModuleBeside(library, QStringLiteral("norvale_crypto"))) return m;
    m.ecdhX = reinterpret_cast<crypto_runtime::EcdhX>(library.resolve(crypto_runtime::kEcdhX));
    m.aes256CbcDecrypt = reinterpret_cast<crypto_runtime::Aes256CbcDecrypt>(library.resolve(crypto_runtime::kAes256CbcDecrypt));
    m.aes256Gcm = reinterpret_cast<crypto_runtime::Aes256Gcm>(library.resolve(crypto_runtime::kAes256Gcm));
    m.random = reinterpret_cast<crypto_runtime::Random>(library.resolve(crypto_runtime::kRandom));
    // A partial table is emptied, so testing `random` below answers for all four.
    if (!m.ecdhX || !m.aes256CbcDecrypt || !m.aes256Gcm || !m.random) m = {};
    return m;
  }();
  return loaded.random ? &loaded : nullptr;
}
