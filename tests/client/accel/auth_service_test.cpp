#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>

#include <atomic>

#include "accel_support.h"
#include "account/auth/account_mark.h"
#include "common/data_protection.h"
#include "common/preferences.h"

namespace {

class AuthServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { accel_test::resetModule(); }
  void TearDown() override { accel_test::resetModule(); }

  // The store's file once its writes have ended.
  static QByteArray storeFile() {
    preferences().waitForWrites();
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

// A write of the store that takes long (long scripts stored beside the
// session): signing in and out end at once, the store answers the new keys
// meanwhile, and once the writes have ended, in the order they were asked
// for, the file holds what the last one left.
TEST_F(AuthServiceTest, SigningInAndOutNeverWaitForTheStoresWrite) {
  QSemaphore release;
  std::atomic<int> held{0};
  preferences().setWriteHook([&] {
    ++held;
    // The bound only ends a test whose interface thread waits for the write.
    release.tryAcquire(1, 20000);
  });
  const QString mark = AccountMark::forEmail(QStringLiteral("demo@lumvik.test"));
  awaitTask(AuthService::saveAuth(QStringLiteral("a1"), QStringLiteral("t1"), mark));
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.load() == 1; }, 10000)) << "no write was started";
  EXPECT_EQ(held.load(), 1) << "signing in waited for the write";
  EXPECT_TRUE(AuthService::isLoggedIn());
  EXPECT_EQ(stored(AuthService::kTokenKey), QStringLiteral("t1")) << "the store does not answer the new key";
  EXPECT_EQ(stored(AuthService::kAccountKey), mark);

  // Logging out while the sign-in is still being written.
  awaitTask(AuthService::logout());
  EXPECT_EQ(held.load(), 1) << "logging out waited for the write";
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_FALSE(preferences().getString(QString::fromLatin1(AuthService::kTokenKey)).has_value());
  release.release(2);
  preferences().waitForWrites();
  preferences().setWriteHook({});
  EXPECT_EQ(held.load(), 2) << "the sign-in and the logout were not one write each";
  for (const char* key : {AuthService::kTokenKey, AuthService::kAuthDataKey, AuthService::kAccountKey})
    EXPECT_FALSE(preferences().getString(QString::fromLatin1(key)).has_value()) << key;
  EXPECT_FALSE(storeFile().contains(AuthService::kTokenKey)) << "the sign-in's write came after the logout's";
}

// A logout's first write removes the stored session, so that none of its
// later writes (the settings it saves) keeps it; the session in memory stays
// until the logout ends it.
TEST_F(AuthServiceTest, TheStoredSessionGoesAheadOfTheLogout) {
  awaitTask(AuthService::saveAuth(QStringLiteral("a"), QStringLiteral("t"),
                                  AccountMark::forEmail(QStringLiteral("demo@lumvik.test"))));
  AuthService::forgetStoredSession();
  EXPECT_TRUE(AuthService::isLoggedIn());
  for (const char* key : {AuthService::kTokenKey, AuthService::kAuthDataKey, AuthService::kAccountKey})
    EXPECT_FALSE(preferences().getString(QString::fromLatin1(key)).has_value()) << key;
  EXPECT_FALSE(storeFile().contains(AuthService::kTokenKey));
  ASSERT_TRUE(preferences().saveConfig(Config::freshInstall()));
  EXPECT_FALSE(storeFile().contains(AuthService::kTokenKey)) << "the settings saved after it stored the session again";
  awaitTask(AuthService::logout());
  EXPECT_FALSE(AuthService::isLoggedIn());
}

// The session keeps the mark of the account it belongs to; a new session
// never inherits the former one's, and only the same session learns its
// account later (a login an older version stored has none).
TEST_F(AuthServiceTest, TheSessionKeepsItsAccountAndNeverHandsItToAnother) {
  const QString first = AccountMark::forEmail(QStringLiteral("first@lumvik.test"));
  const QString second = AccountMark::forEmail(QStringLiteral("second@lumvik.test"));
  awaitTask(AuthService::saveAuth(QStringLiteral("a1"), QStringLiteral("t1"), first));
  EXPECT_EQ(AuthService::accountMark(), first);
  EXPECT_EQ(stored(AuthService::kAccountKey), first);
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_EQ(AuthService::accountMark(), first) << "a restart forgot the account";

  // Another session whose account is not known: not the former one's.
  awaitTask(AuthService::saveAuth(QStringLiteral("a2"), QStringLiteral("t2")));
  EXPECT_FALSE(AuthService::accountMark().has_value());
  EXPECT_FALSE(preferences().getString(QString::fromLatin1(AuthService::kAccountKey)).has_value());
  AuthService::learnAccount(QStringLiteral("a1"), first);
  EXPECT_FALSE(AuthService::accountMark().has_value()) << "learned from an answer to an ended session";
  AuthService::learnAccount(QStringLiteral("a2"), second);
  EXPECT_EQ(AuthService::accountMark(), second);
  EXPECT_EQ(stored(AuthService::kAccountKey), second);
  AuthService::learnAccount(QStringLiteral("a2"), first);
  EXPECT_EQ(AuthService::accountMark(), second) << "a known account was replaced";

  awaitTask(AuthService::logout());
  EXPECT_FALSE(AuthService::accountMark().has_value());
  EXPECT_FALSE(preferences().getString(QString::fromLatin1(AuthService::kAccountKey)).has_value());

  // A login an older version stored: signed in, its account not known yet.
  ASSERT_TRUE(preferences().setString(QString::fromLatin1(AuthService::kAuthDataKey), QStringLiteral("older")));
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_TRUE(AuthService::isLoggedIn());
  EXPECT_FALSE(AuthService::accountMark().has_value());
}

// The mark names the account, not how its address was typed, and keeps no
// part of the address; a subscription runs only for the account it came from,
// and a profile without a mark (the user's own, added from an address or a
// file, or one an older version stored) runs signed in or not.
TEST_F(AuthServiceTest, AProfileRunsOnlyForTheAccountItCameFrom) {
  const QString mark = AccountMark::forEmail(QStringLiteral("demo@lumvik.test"));
  EXPECT_EQ(AccountMark::forEmail(QStringLiteral("  Demo@Lumvik.TEST ")), mark);
  EXPECT_NE(AccountMark::forEmail(QStringLiteral("second@lumvik.test")), mark);
  EXPECT_FALSE(mark.contains(QStringLiteral("demo"), Qt::CaseInsensitive));

  const auto profile = [](const QString& url, std::optional<QString> owner) {
    Profile p;
    p.id = QStringLiteral("p");
    p.url = url;
    p.owner = std::move(owner);
    return p;
  };
  const QString url = QStringLiteral("https://panel.test/s?token=x");
  struct Case {
    const char* name;
    Profile profile;
    bool signedIn;
    bool runnable;
  } cases[] = {
      {"the account's own subscription", profile(url, mark), true, true},
      {"another account's subscription", profile(url, AccountMark::forEmail(QStringLiteral("b@lumvik.test"))), true,
       false},
      {"a profile added from an address, or an older version's (no mark)", profile(url, std::nullopt), true, true},
      {"the same with nobody signed in", profile(url, std::nullopt), false, true},
      {"a local file of the user's own", profile(QString(), std::nullopt), true, true},
      {"the account's subscription with nobody signed in", profile(url, mark), false, false},
  };
  for (const auto& c : cases) {
    awaitTask(AuthService::logout());
    if (c.signedIn) awaitTask(AuthService::saveAuth(QStringLiteral("s"), QStringLiteral("t"), mark));
    EXPECT_EQ(AccountMark::runnable(c.profile), c.runnable) << c.name;
  }
}

// A session's own mark, for a session no answer names the account of: the
// same session always gives the same mark, two sessions two marks, and none
// is an address's mark or shows the session.
TEST_F(AuthServiceTest, ASessionsMarkIsItsOwnAndShowsNothingOfIt) {
  const QString session = QStringLiteral("Bearer older-session");
  const QString mark = AccountMark::forSession(session);
  EXPECT_EQ(AccountMark::forSession(session), mark);
  EXPECT_NE(AccountMark::forSession(QStringLiteral("Bearer another-session")), mark);
  EXPECT_NE(AccountMark::forEmail(session), mark);
  EXPECT_FALSE(mark.contains(QStringLiteral("session"), Qt::CaseInsensitive));
  EXPECT_EQ(mark.size(), AccountMark::forEmail(QStringLiteral("demo@lumvik.test")).size());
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
