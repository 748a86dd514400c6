#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "accel_support.h"
#include "common/data_protection.h"
#include "common/preferences.h"

namespace {

class AuthServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { accel_test::resetModule(); }
  void TearDown() override { accel_test::resetModule(); }

  static QByteArray storeFile() {
    QFile file(preferences().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static std::optional<QString> stored(const char* key) {
    const auto text = preferences().getString(QString::fromLatin1(key));
    if (!text) return std::nullopt;
    EXPECT_TRUE(DataProtection::isProtectedText(*text)) << key;
    return dataProtection().unprotectText(*text);
  }
};

TEST_F(AuthServiceTest, SessionIsStoredProtectedAndReadBack) {
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer secret-auth"), QStringLiteral("secret-token")));
  EXPECT_TRUE(AuthService::isLoggedIn());
  EXPECT_EQ(stored(AuthService::kAuthDataKey), QStringLiteral("Bearer secret-auth"));
  EXPECT_EQ(stored(AuthService::kTokenKey), QStringLiteral("secret-token"));
  // Never in the clear on disk.
  EXPECT_FALSE(storeFile().contains("secret-auth"));
  EXPECT_FALSE(storeFile().contains("secret-token"));

  // Another start reads it back.
  awaitTask(AuthService::saveAuth(std::nullopt, std::nullopt));
  EXPECT_FALSE(AuthService::isLoggedIn());
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_EQ(AuthService::authData(), QStringLiteral("Bearer secret-auth"));
  EXPECT_EQ(AuthService::token(), QStringLiteral("secret-token"));
}

TEST_F(AuthServiceTest, SaveKeepsWhatItIsNotGiven) {
  awaitTask(AuthService::saveAuth(QStringLiteral("a1"), QStringLiteral("t1")));
  // No token: memory forgets it, the store keeps the earlier one.
  awaitTask(AuthService::saveAuth(QStringLiteral("a2"), std::nullopt));
  EXPECT_FALSE(AuthService::token().has_value());
  EXPECT_EQ(stored(AuthService::kTokenKey), QStringLiteral("t1"));
  EXPECT_EQ(stored(AuthService::kAuthDataKey), QStringLiteral("a2"));
  // Empty auth data: stored, but no login.
  awaitTask(AuthService::saveAuth(QString(), QStringLiteral("t3")));
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_EQ(stored(AuthService::kAuthDataKey), QString());
}

TEST_F(AuthServiceTest, LogoutRemovesEveryKey) {
  awaitTask(AuthService::saveAuth(QStringLiteral("a"), QStringLiteral("t")));
  ASSERT_TRUE(preferences().setString(QString::fromLatin1(AuthService::kUserInfoKey), QStringLiteral("{}")));
  awaitTask(AuthService::logout());
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_FALSE(AuthService::token().has_value());
  for (const char* key : {AuthService::kTokenKey, AuthService::kAuthDataKey, AuthService::kUserInfoKey})
    EXPECT_FALSE(preferences().getString(QString::fromLatin1(key)).has_value()) << key;
  // Again with nothing stored.
  awaitTask(AuthService::logout());
  EXPECT_FALSE(AuthService::isLoggedIn());
}

TEST_F(AuthServiceTest, ClearSessionOfAnOlderVersionIsMovedToTheProtectedForm) {
  // What an older installation left; built here, never a fixture in the clear.
  const auto legacy = QStringLiteral("legacy-%1").arg(QCoreApplication::applicationPid());
  ASSERT_TRUE(preferences().setString(QString::fromLatin1(AuthService::kAuthDataKey), legacy));
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_EQ(AuthService::authData(), legacy);
  EXPECT_EQ(stored(AuthService::kAuthDataKey), legacy);
  EXPECT_FALSE(storeFile().contains(legacy.toUtf8()));

  // A protected value this user cannot read counts as no session.
  ASSERT_TRUE(preferences().setString(QString::fromLatin1(AuthService::kAuthDataKey),
                                      QString::fromLatin1(DataProtection::kTextPrefix) + QStringLiteral("AAAA")));
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_FALSE(AuthService::isLoggedIn());
}

// Puts a folder where the data-protection key belongs, so nothing can be
// protected, and restores the key when it goes.
class BrokenProtection {
 public:
  BrokenProtection()
      : key_(QDir(appPath().homeDirPath()).filePath(QString::fromLatin1(DataProtection::kKeyFileName))),
        aside_(key_ + QStringLiteral(".aside")) {
    QFile::remove(aside_);
    hadKey_ = QFile::exists(key_) && QFile::rename(key_, aside_);
    QDir().mkpath(key_);
  }
  ~BrokenProtection() { repair(); }
  BrokenProtection(const BrokenProtection&) = delete;
  BrokenProtection& operator=(const BrokenProtection&) = delete;

  void repair() {
    if (QFileInfo(key_).isDir()) QDir(key_).removeRecursively();
    if (hadKey_) QFile::rename(aside_, key_);
    hadKey_ = false;
  }

 private:
  QString key_;
  QString aside_;
  bool hadKey_ = false;
};

TEST_F(AuthServiceTest, AClearSessionThatCannotBeProtectedServesThisRunAndIsStoredAtTheNextSave) {
  const auto legacy = QStringLiteral("legacy-%1").arg(QCoreApplication::applicationPid());
  BrokenProtection broken;
  ASSERT_FALSE(dataProtection().protectText(QStringLiteral("x")).has_value());
  ASSERT_TRUE(preferences().setString(QString::fromLatin1(AuthService::kAuthDataKey), legacy));
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_TRUE(AuthService::isLoggedIn());
  EXPECT_EQ(AuthService::authData(), legacy);
  // Never left in the clear.
  EXPECT_FALSE(preferences().getString(QString::fromLatin1(AuthService::kAuthDataKey)).has_value());
  EXPECT_FALSE(storeFile().contains(legacy.toUtf8()));

  // A save while protection still fails keeps it waiting; the next one stores it.
  awaitTask(AuthService::saveAuth(std::nullopt, QStringLiteral("t1")));
  EXPECT_FALSE(preferences().getString(QString::fromLatin1(AuthService::kAuthDataKey)).has_value());
  broken.repair();
  awaitTask(AuthService::saveAuth(std::nullopt, QStringLiteral("t2")));
  EXPECT_EQ(stored(AuthService::kAuthDataKey), legacy);
  EXPECT_EQ(stored(AuthService::kTokenKey), QStringLiteral("t2"));
  EXPECT_FALSE(storeFile().contains(legacy.toUtf8()));
}

}  // namespace
