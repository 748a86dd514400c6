#pragma once

// Deciphers the enciphered form of the remote configuration: a one-time public
// point on secp256k1, an AES initialisation vector and the AES-256-CBC cipher
// text, all in standard Base64. The AES key is the SHA-256 digest of the X
// coordinate of the shared point (the one-time point times the configuration's
// private key).

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

// Why a text could not be deciphered. The text holds no part of the input.
class CipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EccCipher {
 public:
  static constexpr int kPointBytes = 65;
  static constexpr int kIvBytes = 16;
  static constexpr int kBlockBytes = 16;
  static constexpr int kMinBytes = kPointBytes + kIvBytes + kBlockBytes;

  // The deciphered UTF-8 text. Throws CipherError.
  [[nodiscard]] static QString decrypt(const QString& text);
  // The same from the Base64-decoded cipher text. The answer is checked to be
  // UTF-8 unless the caller's own reading checks it (the JSON reader does).
  [[nodiscard]] static QByteArray decryptBytes(const QByteArray& bytes, bool checkUtf8 = true);

  // Forgets the loaded private key, so the next deciphering reads the setting
  // again (tests change it).
  static void reloadKey();

  // Big-endian helpers of the scheme.
  [[nodiscard]] static std::array<std::uint8_t, 32> _sha256(const QByteArray& bytes);
  // The lowest 32 bytes of a big-endian number, leading zero bytes kept.
  [[nodiscard]] static QByteArray _bigIntToBytes(const QByteArray& bigEndian);
};
