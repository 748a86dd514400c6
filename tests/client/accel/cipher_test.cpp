#include <gtest/gtest.h>

#include "accel_support.h"
#include "account/security/ecc_cipher.h"

namespace {

using accel_test::TestKey;

class EccCipherTest : public ::testing::Test {
 protected:
  void SetUp() override { accel_test::useKey(key_); }
  void TearDown() override {
    accelSettings().configPrivateKey.clear();
    EccCipher::reloadKey();
  }

  // The error text of deciphering `text`, or "<ok>" and the plain text.
  static std::string outcome(const QString& text) {
    try {
      return "<ok>" + EccCipher::decrypt(text).toStdString();
    } catch (const CipherError& error) {
      return error.what();
    }
  }

  TestKey key_;
};

TEST_F(EccCipherTest, DecipheringRoundTripsThroughTheTestPublisher) {
  const auto plain = QStringLiteral(R"({"domain":["https://panel.test"],"notes":"新版本"})");
  EXPECT_EQ(EccCipher::decrypt(key_.encipher(plain.toUtf8())), plain);
  // A long text spans many blocks.
  const QByteArray long_(64 * 1024, 'x');
  EXPECT_EQ(EccCipher::decrypt(key_.encipher(long_)).toUtf8(), long_);
}

TEST_F(EccCipherTest, OnlyTheLastPaddingByteIsChecked) {
  // 97 bytes in all: one block holding 15 bytes and one padding byte 1.
  const auto exact = key_.encipherRaw(QByteArray("fifteen bytes!!") + '\x01');
  ASSERT_EQ((exact.point + exact.iv + exact.cipher).size(), 97);
  EXPECT_EQ(outcome(exact.text()), "<ok>fifteen bytes!!");
  // Padding bytes before the last are not compared.
  EXPECT_EQ(outcome(key_.encipherRaw(QByteArray("0123456789a") + "\x07\x02\x09\x01\x05").text()), "<ok>0123456789a");
}

TEST_F(EccCipherTest, BrokenInputsFailWithTheirOwnErrors) {
  const auto good = key_.encipherRaw(TestKey::pkcs7("hello"));
  auto offCurve = good.point;
  offCurve[40] = static_cast<char>(offCurve[40] ^ 0x5a);
  struct Case {
    const char* name;
    QString text;
    std::string error;  // a part of the expected error text
  } cases[] = {
      {"96 bytes are too short", QString::fromLatin1(QByteArray(96, 'a').toBase64()), "密文长度不足"},
      {"padding byte 0x11", key_.encipherRaw(QByteArray(15, 'a') + '\x11').text(), "填充无效"},
      {"padding byte 0x00", key_.encipherRaw(QByteArray(15, 'a') + '\x00').text(), "填充无效"},
      {"not Base64", QStringLiteral("***not base64***"), "Base64"},
      {"point off the curve", QString::fromLatin1((offCurve + good.iv + good.cipher).toBase64()), "secp256k1"},
      {"incomplete block", QString::fromLatin1((good.point + good.iv + good.cipher + "abc").toBase64()), "incomplete"},
      {"plain text not UTF-8", key_.encipherRaw(TestKey::pkcs7("\xff\xfe\xfd")).text(), "UTF-8"},
  };
  for (const auto& c : cases) EXPECT_NE(outcome(c.text).find(c.error), std::string::npos) << c.name << ": " << outcome(c.text);
}

TEST_F(EccCipherTest, AWrongOrMissingKeyNeverDeciphers) {
  const QByteArray plain(R"({"domain":[]})");
  const auto text = key_.encipher(plain);
  TestKey other;
  accel_test::useKey(other);
  // Only the last byte is read as padding, so a wrong key gives an error or, by chance
  // (a last byte from 1 to 16 and UTF-8 before it), other text: never the plain text.
  try {
    EXPECT_NE(EccCipher::decrypt(text), QString::fromUtf8(plain));
  } catch (const CipherError&) {
  }

  for (const auto& setting : {QString(), QStringLiteral("not*base64"), QStringLiteral("AAAA")}) {
    accelSettings().configPrivateKey = setting;
    EccCipher::reloadKey();
    EXPECT_THROW((void)EccCipher::decrypt(text), CipherError) << setting.toStdString();
  }
}

TEST_F(EccCipherTest, SharedCoordinateKeepsItsLeadingZeroBytes) {
  // Find a one-time key whose shared X starts with a zero byte (1 in 256).
  std::optional<TestKey::Parts> parts;
  for (int i = 0; i < 5000 && !parts; ++i) {
    auto tried = key_.encipherRaw(TestKey::pkcs7("leading zero"));
    if (tried.sharedX[0] == '\0') parts = tried;
  }
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(EccCipher::decrypt(parts->text()), QStringLiteral("leading zero"));
  EXPECT_EQ(EccCipher::_bigIntToBytes(QByteArray("\x01\x02", 2)), QByteArray(30, '\0') + QByteArray("\x01\x02", 2));
  EXPECT_EQ(EccCipher::_bigIntToBytes(QByteArray(33, '\x07')).size(), 32);
}

}  // namespace

#include "account/security/base64.h"

namespace {

TEST(StrictBase64, AcceptsOnlyTheStandardAlphabetWithPadding) {
  struct Case {
    const char* text;
    std::optional<QByteArray> decoded;
  } cases[] = {
      {"aGVsbG8=", QByteArray("hello")},
      {"aGVsbG8h", QByteArray("hello!")},
      {"aGVsbA==", QByteArray("hell")},
      {"+/+/", QByteArray::fromHex("fbffbf")},
      {"", std::nullopt},
      {"aGVsbG8", std::nullopt},      // length not a multiple of 4
      {"aGVs bG8=", std::nullopt},    // blank
      {"aGVsbG8=\n", std::nullopt},   // line break
      {"aG=sbG8=", std::nullopt},     // "=" inside
      {"aGVsb===", std::nullopt},     // three "="
      {"aGVsbA=A", std::nullopt},     // "=" before the last character
      {"aGV-bG8_", std::nullopt},     // URL alphabet
      {"{\"a\":1}", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeBase64Strict(QByteArrayView(c.text)), c.decoded) << c.text;
    // Whatever decodes agrees with Qt's own decoder.
    if (c.decoded) {
      EXPECT_EQ(*c.decoded, QByteArray::fromBase64(c.text)) << c.text;
    }
  }
  const auto bytes = QByteArray::fromHex("00ff10e0c3a17f80");
  for (qsizetype length = 1; length <= bytes.size(); ++length)
    EXPECT_EQ(decodeBase64Strict(bytes.left(length).toBase64()), bytes.left(length)) << length;
}

}  // namespace
