#include "common/crypto_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

const CryptoModule* cryptoModule() {
  static const CryptoModule loaded = [] {
    CryptoModule m;
    // Before the application object exists, the program's own folder.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString name = QStringLiteral("norvale_crypto");
    QLibrary library(folder.isEmpty() ? name : QDir(folder).filePath(name));
    if (!library.load()) return m;
    m.ecdhX = reinterpret_cast<crypto_runtime::EcdhX>(library.resolve(crypto_runtime::kEcdhX));
    m.aes256CbcDecrypt = reinterpret_cast<crypto_runtime::Aes256CbcDecrypt>(library.resolve(crypto_runtime::kAes256CbcDecrypt));
    m.aes256Gcm = reinterpret_cast<crypto_runtime::Aes256Gcm>(library.resolve(crypto_runtime::kAes256Gcm));
    m.random = reinterpret_cast<crypto_runtime::Random>(library.resolve(crypto_runtime::kRandom));
    if (!m.ecdhX || !m.aes256CbcDecrypt || !m.aes256Gcm || !m.random) m = {};
    return m;
  }();
  return loaded.random ? &loaded : nullptr;
}
