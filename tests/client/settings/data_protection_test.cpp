/*
 * Checks that protected text and bytes come back unchanged, and that altered, foreign or malformed
 * input gives no value. Each DataProtection is built on a temporary folder that holds its key
 * file, so a second folder amounts to a second key. The last test works on the key file itself: it
 * widens the mode, then cuts the content short, and looks at what the next protect call does.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/data_protection.h"

namespace {

QString keyPath(const QTemporaryDir& dir) { return dir.filePath(QString::fromLatin1(DataProtection::kKeyFileName)); }

mode_t modeOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  // The mask keeps the nine permission bits and drops the file type, so a regular file can equal
  // 0600. If stat fails, info stays zeroed and the result 0 matches no expected mode.
  return info.st_mode & 0777;
}

TEST(DataProtection, RoundTripsWithAPrivateKeyFile) {
  QTemporaryDir dir;
  const DataProtection protection(dir.path());
  const auto first = protection.protectText(QStringLiteral("pässword"));
  const auto second = protection.protectText(QStringLiteral("pässword"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second) << "each protection uses a fresh nonce";
  EXPECT_TRUE(DataProtection::isProtectedText(*first));
  EXPECT_FALSE(first->contains(QStringLiteral("password")));
  EXPECT_EQ(protection.unprotectText(*first), QStringLiteral("pässword"));
  // A result without a value would not equal the empty text, so this also shows that empty input
  // is protected and read back, not refused.
  EXPECT_EQ(protection.unprotectText(*protection.protectText(QString())), QString());
  EXPECT_EQ(modeOf(keyPath(dir)), mode_t(0600));
}

TEST(DataProtection, RejectsChangedForeignAndClearValues) {
  QTemporaryDir dir;
  QTemporaryDir other;
  const DataProtection protection(dir.path());
  const auto text = protection.protectText(QStringLiteral("secret"));
  ASSERT_TRUE(text);

  QByteArray bytes = *protection.protect("secret");
  // Flipping one bit gives a different byte whatever the old one was.
  bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
  EXPECT_FALSE(protection.unprotect(bytes)) << "a changed tag must not decrypt";
  EXPECT_FALSE(DataProtection(other.path()).unprotectText(*text)) << "another user's key must not decrypt";
  EXPECT_FALSE(protection.unprotectText(QStringLiteral("secret"))) << "a clear value is no protected text";
  EXPECT_FALSE(protection.unprotectText(QString::fromLatin1(DataProtection::kTextPrefix) + "!!")) << "bad Base64";
  EXPECT_FALSE(protection.unprotect(QByteArray(5, 'x'))) << "too short";
}

TEST(DataProtection, NeverReplacesOrSharesAKey) {
  QTemporaryDir dir;
  const DataProtection protection(dir.path());
  ASSERT_TRUE(protection.protect("a"));
  ASSERT_TRUE(QFile::setPermissions(keyPath(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
  const auto text = protection.protectText(QStringLiteral("b"));
  ASSERT_TRUE(text);
  EXPECT_EQ(modeOf(keyPath(dir)), mode_t(0600)) << "a key readable by others is restricted";

  // A damaged key is reported, never silently replaced.
  QFile key(keyPath(dir));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
  key.write("short");
  key.close();
  EXPECT_FALSE(protection.protect("c"));
  ASSERT_TRUE(key.open(QIODevice::ReadOnly));
  EXPECT_EQ(key.readAll(), "short");
}

}  // namespace
