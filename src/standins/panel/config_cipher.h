#pragma once

// Enciphers the remote configuration for the holder of a secp256k1 private
// key: Base64 of a one-time public point (uncompressed), a random IV and the
// AES-256-CBC cipher text (PKCS#7), keyed by SHA-256 of the shared point's X.

#include <QByteArray>
#include <QString>

namespace panel {

// A fresh private key as 44 characters of Base64.
QString generatePrivateKey();

// Throws std::runtime_error for a key that is not 32 bytes of Base64.
QString encipher(const QByteArray& plain, const QString& privateKeyBase64);

}  // namespace panel
