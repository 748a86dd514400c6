/*
 * Checks what the client leaves with the system: registry values, the link scheme, the start at
 * login and the proxy. The registry is kept here in a JSON file in the home directory, and the
 * proxy's state is recorded in another, so tests can compare what the functions return with what
 * is on disk. The scheme and auto-launch tests go through that store, while the two rule suites
 * and the flag table call functions on given values. The fixture deletes the store before each
 * test, since a leftover value would change what the next one reads.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "await_task.h"
#include "base/json_io.h"
#include "common/auto_launch.h"
#include "common/protocol.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "system/temp_home.h"

namespace {

namespace reg = platform::registry;

// This key holds the command line that Windows runs at login; the one below holds, under the same
// value name, the bytes that switch it on or off. Auto-launch reads both.
const QString kRun = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kApproved = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");

QString storePath() { return QDir(appPath().homeDirPath()).filePath(QStringLiteral("registry.json")); }

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { removeHomeFile(QStringLiteral("registry.json")); }
};

TEST_F(RegistryTest, StoreKeepsTypedValuesInTheHomeDirectory) {
  EXPECT_FALSE(reg::string(QStringLiteral("Software\\A"), QStringLiteral("x")).has_value());
  reg::setString(QStringLiteral("Software\\A"), QStringLiteral("x"), QStringLiteral("text"));
  // An empty value name stands for the key's default value, which is kept apart from the named
  // ones.
  reg::setString(QStringLiteral("Software\\A"), QString(), QStringLiteral("default"));
  // The length is given because the second byte is zero and would otherwise end the array after
  // one byte.
  reg::setBinary(QStringLiteral("Software\\A"), QStringLiteral("b"), QByteArray("\x02\x00\xff", 3));
  EXPECT_TRUE(QFileInfo::exists(storePath()));
  // Key and value names compare without regard to case, as the registry's do.
  EXPECT_EQ(reg::string(QStringLiteral("software\\a"), QStringLiteral("X")), QStringLiteral("text"));
  EXPECT_EQ(reg::string(QStringLiteral("Software\\A"), QString()), QStringLiteral("default"));
  EXPECT_EQ(reg::binary(QStringLiteral("Software\\A"), QStringLiteral("b")), QByteArray("\x02\x00\xff", 3));
  // A value read as the other type is absent.
  EXPECT_FALSE(reg::binary(QStringLiteral("Software\\A"), QStringLiteral("x")).has_value());
  // Removing x must leave the default value of the same key in place, and removing from a key that
  // does not exist must pass without an error.
  reg::removeValue(QStringLiteral("Software\\A"), QStringLiteral("x"));
  reg::removeValue(QStringLiteral("Software\\Missing"), QStringLiteral("x"));
  EXPECT_FALSE(reg::string(QStringLiteral("Software\\A"), QStringLiteral("x")).has_value());
  EXPECT_EQ(reg::string(QStringLiteral("Software\\A"), QString()), QStringLiteral("default"));
}

TEST_F(RegistryTest, WritesFromTwoThreadsAtOnceKeepEveryValue) {
  // The URL schemes are written on a worker while the main thread may write too.
  constexpr int kEach = 10;
  // The threads write to different keys, so neither replaces the other's values directly. A value
  // can get lost only if one thread saves the whole store from a copy read before the other's
  // write. All 20 values must be there at the end.
  auto writeAll = [](const QString& key) {
    for (int i = 0; i < kEach; ++i) reg::setString(key, QString::number(i), QStringLiteral("v"));
  };
  std::thread worker(writeAll, QStringLiteral("Software\\Worker"));
  writeAll(QStringLiteral("Software\\Main"));
  // Reading starts only after the worker has finished, so a missing value is a lost one and not a
  // late one.
  worker.join();
  for (const auto* key : {"Software\\Worker", "Software\\Main"}) {
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(reg::string(QString::fromLatin1(key), QString::number(i)), QStringLiteral("v")) << key << ' ' << i;
  }
}

TEST_F(RegistryTest, AnUnreadableStoreIsAnErrorAndStaysAsItWas) {
  // The folder may not exist yet, and opening the file for writing would not create it.
  QDir().mkpath(appPath().homeDirPath());
  QFile file(storePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{not json");
  file.close();
  EXPECT_THROW((void)reg::string(QStringLiteral("K"), QStringLiteral("n")), reg::RegistryError);
  // The write has to fail too: taking a store that cannot be parsed for an empty one would replace
  // everything in it with this single value.
  EXPECT_THROW(reg::setString(QStringLiteral("K"), QStringLiteral("n"), QStringLiteral("v")), reg::RegistryError);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "{not json");
}

TEST_F(RegistryTest, UrlSchemePointsAtTheExecutableWithTheLinkQuoted) {
  // Both parts are quoted. The path has a space and must stay one argument, and Windows puts the
  // link in place of %1, where the quotes keep it whole.
  EXPECT_EQ(Protocol::openCommand(QStringLiteral("C:\\Program Files\\Norvale\\norvale.exe")),
            QStringLiteral("\"C:\\Program Files\\Norvale\\norvale.exe\" \"%1\""));
  protocol().registerScheme(QStringLiteral("karvo"));
  // The value has to exist with empty text, since its presence marks the key as a link scheme. A
  // missing value would be nullopt, which does not equal an empty string.
  EXPECT_EQ(reg::string(QStringLiteral("Software\\Classes\\karvo"), QStringLiteral("URL Protocol")), QString());
  // The command is the default value of its key, hence the empty name.
  EXPECT_EQ(reg::string(QStringLiteral("Software\\Classes\\karvo\\shell\\open\\command"), QString()),
            Protocol::openCommand(Protocol::executablePath()));
}

TEST_F(RegistryTest, AutoLaunchWritesAQuotedRunValueAndTheApproval) {
  EXPECT_EQ(AutoLaunch::runValue(QStringLiteral("C:\\Program Files\\N\\norvale.exe")),
            QStringLiteral("\"C:\\Program Files\\N\\norvale.exe\""));
  EXPECT_FALSE(awaitTask(autoLaunch().isEnable()));
  EXPECT_TRUE(awaitTask(autoLaunch().enable()));
  EXPECT_EQ(reg::string(kRun, QStringLiteral("lumvik")), AutoLaunch::runValue(Protocol::executablePath()));
  QByteArray approved(12, '\0');
  // The expected approval is 12 bytes, a 2 followed by eleven zeros. In 2 bit 0 is clear, which
  // the table in the next test counts as switched on.
  approved[0] = 2;
  EXPECT_EQ(reg::binary(kApproved, QStringLiteral("lumvik")), approved);
  EXPECT_TRUE(awaitTask(autoLaunch().isEnable()));
  EXPECT_TRUE(awaitTask(autoLaunch().disable()));
  // Disabling removes both values, so no approval is left without its command.
  EXPECT_FALSE(reg::string(kRun, QStringLiteral("lumvik")).has_value());
  EXPECT_FALSE(reg::binary(kApproved, QStringLiteral("lumvik")).has_value());
  EXPECT_FALSE(awaitTask(autoLaunch().isEnable()));
}

// The run value must name this program, quoted or bare, and the approval can only switch it off.
// 0x03 has bit 0 set and disables, 0x02 does not. A single byte 0x03 is too short to count, so the
// entry stays enabled.
TEST(AutoLaunchRule, EnabledByRunValueAndApproval) {
  const QString exe = QStringLiteral("C:\\N\\norvale.exe");
  const QString run = AutoLaunch::runValue(exe);
  struct Case {
    const char* name;
    std::optional<QString> run;
    std::optional<QByteArray> approved;
    bool enabled;
  };
  const Case cases[] = {
      {"no run value", std::nullopt, std::nullopt, false},
      {"another program's path", QStringLiteral("\"C:\\Other\\x.exe\""), std::nullopt, false},
      // The system starts the client from it, so it counts (and is rewritten quoted).
      {"unquoted path of an older version", exe, std::nullopt, true},
      {"run value, no approval", run, std::nullopt, true},
      {"approval shorter than 2 bytes", run, QByteArray(1, '\x03'), true},
      {"approved (bit 0 clear)", run, QByteArray("\x02\x00", 2), true},
      {"switched off in the task manager (bit 0 set)", run, QByteArray("\x03\x00", 2), false},
  };
  for (const auto& c : cases) EXPECT_EQ(AutoLaunch::isEnabledBy(c.run, c.approved, exe), c.enabled) << c.name;
}

// The approval is absent in each row, so the run value alone gives the state. A bare path already
// counts as on, yet it is written again when on is wanted, because it lacks the quotes.
TEST(AutoLaunchRule, UpdateWritesWhenTheStateDiffersOrTheValueIsBare) {
  const QString exe = QStringLiteral("C:\\Program Files\\N\\norvale.exe");
  struct Case {
    const char* name;
    bool wanted;
    std::optional<QString> run;
    bool writes;
  };
  const Case cases[] = {
      {"off, wanted off", false, std::nullopt, false},
      {"off, wanted on", true, std::nullopt, true},
      {"quoted, wanted on", true, AutoLaunch::runValue(exe), false},
      {"quoted, wanted off", false, AutoLaunch::runValue(exe), true},
      // A bare value of an earlier version: quoted when wanted on, removed when wanted off.
      {"bare, wanted on", true, exe, true},
      {"bare, wanted off", false, exe, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AutoLaunch::needsChange(c.wanted, c.run, std::nullopt, exe), c.writes) << c.name;
}

TEST_F(RegistryTest, UpdateStatusWritesOnlyWhenTheStateDiffers) {
  // Nothing is enabled yet, so off is already the state, and not even the store's file may be
  // created.
  awaitTask(autoLaunch().updateStatus(false));
  EXPECT_FALSE(QFileInfo::exists(storePath()));
  awaitTask(autoLaunch().updateStatus(true));
  EXPECT_TRUE(awaitTask(autoLaunch().isEnable()));
  // Same state again: the store is not rewritten.
  const auto marker = QDateTime::fromSecsSinceEpoch(1000);
  // The file's time is set far back, to 1000 seconds after the epoch. A rewrite, even with the
  // same content, would move it to the present, so an unchanged time proves that nothing was
  // written.
  QFile store(storePath());
  // The file has to be open for its time to be set, and ReadWrite keeps the content where
  // WriteOnly would empty it.
  ASSERT_TRUE(store.open(QIODevice::ReadWrite));
  ASSERT_TRUE(store.setFileTime(marker, QFileDevice::FileModificationTime));
  store.close();
  awaitTask(autoLaunch().updateStatus(true));
  EXPECT_EQ(QFileInfo(storePath()).lastModified(), marker);
  awaitTask(autoLaunch().updateStatus(false));
  EXPECT_FALSE(awaitTask(autoLaunch().isEnable()));

  // A bare Run value left by an earlier version is removed when the setting is off.
  reg::setString(kRun, QStringLiteral("lumvik"), Protocol::executablePath());
  awaitTask(autoLaunch().updateStatus(false));
  EXPECT_FALSE(reg::string(kRun, QStringLiteral("lumvik")).has_value());
}

// There is no fixture here, so the test asks for the temporary home itself before the proxy's
// state is recorded there.
TEST(SystemProxyStandIn, RecordsTheStateInMemoryAndInTheHomeDirectory) {
  (void)tempHome();
  ASSERT_TRUE(platform::system_proxy::start(7890, {QStringLiteral("localhost"), QStringLiteral("127.*")}));
  const platform::system_proxy::State started{true, 7890, {QStringLiteral("localhost"), QStringLiteral("127.*")}};
  EXPECT_EQ(platform::system_proxy::current(), started);
  QFile file(QDir(appPath().homeDirPath()).filePath(QStringLiteral("system_proxy.json")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The parsed values are compared, so the spacing of the file does not matter.
  EXPECT_EQ(jsonio::parse(file.readAll().toStdString()),
            (Json{{"enabled", true}, {"port", 7890}, {"bypassDomain", {"localhost", "127.*"}}}));
  file.close();
  ASSERT_TRUE(platform::system_proxy::stop());
  EXPECT_EQ(platform::system_proxy::current(), platform::system_proxy::State{});
}

// Windows' connection flags: setting the proxy turns the automatic settings off
// while it is in; clearing it (also the clear at every start-up, before any
// set) keeps or brings back the user's automatic detection and PAC script.
TEST(SystemProxyFlags, ClearingKeepsTheUsersAutomaticSettings) {
  namespace f = platform::system_proxy::flags;
  using platform::system_proxy::stopFlags;
  // Neither automatic flag is among these, so detection and the PAC script are off while the
  // client's proxy is in.
  EXPECT_EQ(platform::system_proxy::startFlags(), f::kDirect | f::kProxy);
  struct Case {
    const char* what;
    unsigned current;
    // Unset means that the client has not set a proxy, so there is no former state to bring back
    // and the current flags must speak for themselves.
    std::optional<unsigned> before;
    unsigned cleared;
  };
  // Each result is kDirect plus the automatic flags found in current or in before, and kProxy is
  // dropped. In the third row both flags return from before; in the last, detection is found only
  // in current and is kept.
  const Case cases[] = {
      {"nothing set by the client, detection on", f::kDirect | f::kAutoDetect, std::nullopt, f::kDirect | f::kAutoDetect},
      {"nothing set by the client, a PAC script", f::kDirect | f::kAutoProxyUrl, std::nullopt,
       f::kDirect | f::kAutoProxyUrl},
      {"the client's proxy over detection and a PAC script", f::kDirect | f::kProxy,
       f::kDirect | f::kAutoDetect | f::kAutoProxyUrl, f::kDirect | f::kAutoDetect | f::kAutoProxyUrl},
      {"the client's proxy over the user's own proxy", f::kDirect | f::kProxy, f::kDirect | f::kProxy, f::kDirect},
      {"detection turned on while the client's proxy was in", f::kDirect | f::kProxy | f::kAutoDetect, f::kDirect,
       f::kDirect | f::kAutoDetect},
  };
  for (const auto& c : cases) EXPECT_EQ(stopFlags(c.current, c.before), c.cleared) << c.what;
}

}  // namespace
