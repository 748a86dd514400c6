/*
 * Exercises the settings store, a JSON file that holds the settings as text under the key config,
 * from first start through damage to competing writers. A typical test prepares the file, opens
 * Preferences on it, loads and saves, then checks the result through a second Preferences or by
 * parsing the file, so state held by the first object cannot hide a missing write. Three rules
 * recur: unreadable text is backed up before it is replaced, a password is not stored in the
 * clear, and a save keeps the other keys. Write failures are provoked by putting a file or folder
 * in the way.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "await_task.h"
#include "common/data_protection.h"
#include "common/preferences.h"
#include "common/print.h"

namespace {

// Gives each test its own temporary folder, in which the store file, the password key file and the
// backups lie side by side.
class PreferencesTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QStringLiteral("shared_preferences.json")); }

  // A fatal assertion needs a void function and returns only from this helper, so the calling test
  // goes on after a failure here.
  void writeStore(const Json& store) const {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(store.dump()));
  }

  // A file that cannot be opened gives empty bytes; storeOnDisk then throws, since an empty text
  // is not JSON.
  QByteArray fileBytes() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  Json storeOnDisk() const { return Json::parse(fileBytes().toStdString()); }

  static Config withDav(const QString& password) {
    Config c = Config::freshInstall();
    c.dav = DAV{QStringLiteral("https://dav.example/x"), QStringLiteral("me"), password};
    Profile p = Profile::normal(QStringLiteral("p"));
    // The time has 457 microseconds beyond the full millisecond, so a round trip that cut it to
    // milliseconds would change it.
    p.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(1714557600123457);
    c.profiles = {p};
    c.currentProfileId = p.id;
    return c;
  }

  QTemporaryDir dir_;
};

TEST_F(PreferencesTest, FreshStoreGivesANewInstallation) {
  Preferences prefs(path());
  EXPECT_TRUE(prefs.isInit());
  EXPECT_FALSE(prefs.getConfig());
  const auto load = prefs.loadConfig();
  EXPECT_EQ(load.source, Preferences::ConfigLoad::Source::fresh);
  EXPECT_EQ(load.config, Config::freshInstall());
  EXPECT_TRUE(load.backupPaths.empty());

  // Saved and read again, a fresh installation keeps the user's IPv6 choice.
  Config config = load.config;
  config.patchKarvoConfig.ipv6 = false;
  config.patchKarvoConfig.dns.ipv6 = false;
  ASSERT_TRUE(prefs.saveConfig(config));
  // Were the IPv6 switch-on applied to stored settings again, the two values set to false above
  // would not come back.
  EXPECT_EQ(Preferences(path()).getConfig(), config);
}

TEST_F(PreferencesTest, SavesCompactTextAndKeepsOtherKeys) {
  writeStore({{"token", "session"}, {"flag", true}});
  Preferences prefs(path());
  const Config config = withDav(QStringLiteral("pa55word"));
  ASSERT_TRUE(prefs.saveConfig(config));

  const Json store = storeOnDisk();
  EXPECT_EQ(store["token"], "session");
  EXPECT_EQ(store["flag"], true);
  const std::string text = store["config"].get<std::string>();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // rfind with position 0 can match only at the start, so this checks that the text begins with
  // the appSetting key.
  EXPECT_EQ(text.rfind(R"({"appSetting":)", 0), 0u);
  // The search covers the whole file, so a clear copy under any other key would be found as well.
  EXPECT_FALSE(fileBytes().contains("pa55word"));
  EXPECT_TRUE(DataProtection::isProtectedText(
      QString::fromStdString(Json::parse(text)["dav"]["password"].get<std::string>())));

  Preferences again(path());
  EXPECT_EQ(again.getConfig(), config);
  EXPECT_EQ(again.getString(QStringLiteral("token")), "session");
}

TEST_F(PreferencesTest, ClearLegacyPasswordIsProtectedAtTheNextSave) {
  Json document = withDav(QStringLiteral("legacy-pw")).toJson();
  // The text goes into the file without passing through Preferences, so nothing protects the
  // password on the way.
  writeStore({{"config", document.dump()}});
  Preferences prefs(path());
  const auto config = prefs.getConfig();
  ASSERT_TRUE(config && config->dav);
  EXPECT_EQ(config->dav->password, "legacy-pw");
  ASSERT_TRUE(prefs.saveConfig(*config));
  EXPECT_FALSE(fileBytes().contains("legacy-pw"));
  EXPECT_EQ(Preferences(path()).getConfig()->dav->password, "legacy-pw");
}

TEST_F(PreferencesTest, UnreadableProtectedPasswordIsDroppedNotGuessed) {
  {
    // The block ends this Preferences before the key file is removed, so the later read depends on
    // the files alone.
    Preferences prefs(path());
    ASSERT_TRUE(prefs.saveConfig(withDav(QStringLiteral("pw"))));
  }
  ASSERT_TRUE(QFile::remove(dir_.filePath(QString::fromLatin1(DataProtection::kKeyFileName))));
  const auto config = Preferences(path()).getConfig();
  ASSERT_TRUE(config && config->dav);
  // Only the password is given up. The rest of the DAV record, such as the user, is still read.
  EXPECT_TRUE(config->dav->password.isEmpty());
  EXPECT_EQ(config->dav->user, "me");
}

// A stored password that cannot be read this time (key file missing or
// damaged) stays stored as it is through later saves, also when a new password
// cannot be protected either; once the key is back, it reads again.
TEST_F(PreferencesTest, UnreadableProtectedPasswordSurvivesLaterSaves) {
  const QString keyPath = dir_.filePath(QString::fromLatin1(DataProtection::kKeyFileName));
  const QString keptKey = keyPath + QStringLiteral(".kept");
  struct Case {
    const char* fault;
    bool damageKey;       // else the key file is missing
    const char* newPassword;  // typed after the failed read
  };
  const Case cases[] = {
      {"missing key, password untouched", false, ""},
      {"damaged key, password untouched", true, ""},
      {"damaged key, new password cannot be protected", true, "typed-anew"},
  };
  for (const auto& c : cases) {
    // Each row starts without a store, a key or a kept key. A leftover .kept file would make the
    // rename below fail, because QFile::rename does not overwrite.
    QFile::remove(path());
    QFile::remove(keyPath);
    QFile::remove(keptKey);
    {
      Preferences prefs(path());
      ASSERT_TRUE(prefs.saveConfig(withDav(QStringLiteral("pw"))));
    }
    // The config value is itself JSON text inside the JSON store, so it has to be parsed a second
    // time to reach the password as stored.
    const auto storedPassword = [&] {
      return Json::parse(storeOnDisk()["config"].get<std::string>())["dav"]["password"].get<std::string>();
    };
    const std::string protectedText = storedPassword();
    // The key is moved aside and not deleted, because the last step of the row puts it back and
    // expects the same protected text to read as pw.
    ASSERT_TRUE(QFile::rename(keyPath, keptKey));
    if (c.damageKey) {
      QFile key(keyPath);
      ASSERT_TRUE(key.open(QIODevice::WriteOnly));
      key.write("damaged");
    }
    {
      Preferences prefs(path());
      auto config = prefs.getConfig();
      ASSERT_TRUE(config && config->dav) << c.fault;
      EXPECT_TRUE(config->dav->password.isEmpty()) << c.fault;
      // Another setting is changed so that the save has something to write. Saving an unchanged
      // config can be skipped, and would then show nothing about the password.
      config->appSetting.minimizeOnExit = !config->appSetting.minimizeOnExit;
      config->dav->password = QString::fromLatin1(c.newPassword);
      ASSERT_TRUE(prefs.saveConfig(*config)) << c.fault;
      EXPECT_EQ(storedPassword(), protectedText) << c.fault;
      EXPECT_FALSE(fileBytes().contains("typed-anew")) << c.fault;
      // A second save must keep the protected text too, so the first one may not use up what the
      // store remembers about it.
      ASSERT_TRUE(prefs.saveConfig(*config)) << c.fault;
      EXPECT_EQ(storedPassword(), protectedText) << c.fault;
    }
    // A damaged key still stands at this path in some rows, and the rename would fail over it.
    QFile::remove(keyPath);
    ASSERT_TRUE(QFile::rename(keptKey, keyPath));
    EXPECT_EQ(Preferences(path()).getConfig()->dav->password, "pw") << c.fault;
  }
}

// A password that cannot be protected must neither be stored in the clear nor
// keep every other setting from being saved.
TEST_F(PreferencesTest, UnprotectablePasswordIsLeftOutAndTheRestSaved) {
  QFile key(dir_.filePath(QString::fromLatin1(DataProtection::kKeyFileName)));
  // The bad key is in place before the first save. A damaged key is not replaced by a new one, so
  // protecting the password fails from the start.
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("damaged");
  key.close();

  Preferences prefs(path());
  const Config config = withDav(QStringLiteral("s3cret-pw"));
  // True means here that the settings were stored, not that the password was among them.
  ASSERT_TRUE(prefs.saveConfig(config));
  EXPECT_FALSE(fileBytes().contains("s3cret-pw"));

  const auto saved = Preferences(path()).getConfig();
  ASSERT_TRUE(saved && saved->dav);
  EXPECT_TRUE(saved->dav->password.isEmpty());
  EXPECT_EQ(saved->dav->user, "me");
  EXPECT_EQ(saved->profiles, config.profiles);
}

TEST_F(PreferencesTest, CorruptStoreIsUnavailableAndUntouched) {
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"config\": ");
  file.close();

  QStringList lines;
  commonPrint().setSink([&](const QString& line, LogLevel) { lines.append(line); });
  {
    QFile cut(dir_.filePath(QStringLiteral("cut.json")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The text breaks off inside the string with the token, the spot that a parser's message would
    // be likely to quote.
    cut.write(R"({"token":"https://sub.example/s?token=tok3n)");
    cut.close();
    EXPECT_FALSE(Preferences(cut.fileName()).isInit());
  }
  // The sink refers to the local list lines, so it must be taken off before the test returns; a
  // later log line would otherwise write into a dead object.
  commonPrint().setSink({});
  EXPECT_FALSE(lines.isEmpty());
  EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("tok3n"))) << "the log must not quote the store";

  Preferences prefs(path());
  EXPECT_FALSE(prefs.isInit());
  EXPECT_FALSE(prefs.getConfig());
  EXPECT_FALSE(prefs.getKarvoConfig());
  EXPECT_FALSE(prefs.saveConfig(Config{}));
  // Clearing must also leave a store alone that could not be read. The byte comparison at the end
  // covers the refused save and both clearing calls.
  prefs.clearPreferences();
  prefs.clearKarvoConfig();
  EXPECT_EQ(prefs.loadConfig().source, Preferences::ConfigLoad::Source::unavailable);
  EXPECT_EQ(fileBytes(), "{\"config\": ");
}

TEST_F(PreferencesTest, UnavailableStoreLeavesNothingBehind) {
  // A directory where the file should be cannot be read as a store.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("shared_preferences.json")));
  Preferences prefs(path());
  EXPECT_FALSE(prefs.isInit());
  EXPECT_FALSE(prefs.saveConfig(Config{}));
  // QDir::Files leaves out directories, so the one that stands in place of the store is not
  // counted.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 0);
}

// A stored text that cannot be read is kept before anything can replace it.
TEST_F(PreferencesTest, UnreadableSettingsAreBackedUpAndDefaultsUsed) {
  struct Case {
    const char* stored;
    const char* fault;
  };
  const Case cases[] = {
      {"{\"profiles\":", "text that is not JSON"},
      {R"({"profiles":[{"url":"https://sub.example/s?token=tok3n)", "JSON cut short in a subscription URL"},
      {"[1,2]", "JSON that is not an object"},
      {R"({"networkProps":{"routeMode":"vpn"},"profiles":[{"id":"1","autoUpdateDuration":1}]})",
       "a record its reader rejects"},
  };
  for (const auto& c : cases) {
    QFile::remove(path());
    writeStore({{"config", c.stored}, {"token", "session"}});
    Preferences prefs(path());
    // getConfig passes the read fault on as an exception, while loadConfig handles the same fault:
    // it reports recovered, returns the defaults and names the backup.
    EXPECT_THROW((void)prefs.getConfig(), JsonReadError) << c.fault;
    const auto load = prefs.loadConfig();
    EXPECT_EQ(load.source, Preferences::ConfigLoad::Source::recovered) << c.fault;
    EXPECT_EQ(load.config, Config::freshInstall()) << c.fault;
    ASSERT_EQ(load.backupPaths.size(), 1u) << c.fault;
    QFile backup(load.backupPaths[0]);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray(c.stored)) << c.fault;
    backup.close();
    EXPECT_FALSE(load.error.isEmpty());
    EXPECT_FALSE(load.error.contains(QStringLiteral("tok3n"))) << "the error must not quote the stored text";

    // Once the backup exists the defaults may be saved; other keys stay.
    EXPECT_TRUE(prefs.saveConfig(load.config)) << c.fault;
    EXPECT_EQ(storeOnDisk()["token"], "session");
    // Removed so that the next row begins without a backup from this one.
    QFile::remove(load.backupPaths[0]);
  }
}

// Each start that meets the same unreadable text (a headless client refuses to
// run on it and leaves it stored) keeps the one backup of that text; another
// text gets its own.
TEST_F(PreferencesTest, TheSameUnreadableTextIsKeptInOneBackupWhateverTheStarts) {
  // The first three starts share one backup. {broken too adds a second, and the return to {broken
  // finds the first one again, so the count stays at 2.
  const struct {
    const char* stored;
    int backups;
  } starts[] = {{"{broken", 1}, {"{broken", 1}, {"{broken", 1}, {"{broken too", 2}, {"{broken", 2}};
  std::map<std::string, QString> keptIn;
  for (const auto& start : starts) {
    SCOPED_TRACE(start.stored);
    writeStore({{"config", start.stored}});
    Preferences prefs(path());
    const auto load = prefs.loadConfig();
    ASSERT_EQ(load.source, Preferences::ConfigLoad::Source::recovered);
    ASSERT_EQ(load.backupPaths.size(), 1u);
    QFile backup(load.backupPaths[0]);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray(start.stored));
    // emplace leaves an existing entry as it is and returns it. From the second start with a text
    // on, the path is therefore compared with the one first recorded for it.
    const auto kept = keptIn.emplace(start.stored, load.backupPaths[0]).first;
    EXPECT_EQ(kept->second, load.backupPaths[0]) << "the same text was backed up again";
    EXPECT_EQ(prefs.backupFiles().size(), start.backups) << prefs.backupFiles().join(QLatin1Char(' ')).toStdString();
  }
}

TEST_F(PreferencesTest, SettingsWithoutBackupAreNeverOverwritten) {
  writeStore({{"config", "{broken"}});
  Preferences prefs(path());
  // The backup cannot be written while a file stands where the folder was.
  const QString moved = dir_.path() + QStringLiteral("-moved");
  // The move puts everything below the old path out of reach, and the blocker file of the same
  // name keeps the folder from being created again.
  ASSERT_TRUE(QDir().rename(dir_.path(), moved));
  {
    QFile blocker(dir_.path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  const auto load = prefs.loadConfig();
  EXPECT_EQ(load.source, Preferences::ConfigLoad::Source::recovered);
  // Recovered without a backup path means that defaults are in use while the stored text is not
  // yet secured. Both ways of replacing it, saveConfig and setString on config, must then return
  // false.
  EXPECT_TRUE(load.backupPaths.empty());
  EXPECT_FALSE(prefs.saveConfig(load.config));
  EXPECT_FALSE(prefs.setString(QStringLiteral("config"), QStringLiteral("{}")));
  ASSERT_TRUE(QFile::remove(dir_.path()));
  ASSERT_TRUE(QDir().rename(moved, dir_.path()));
  EXPECT_EQ(storeOnDisk()["config"], "{broken");

  // Once the folder can be written again, a save makes the backup first; the
  // settings of this session are not lost until the next start.
  EXPECT_TRUE(prefs.saveConfig(load.config));
  const QStringList backups = QDir(dir_.path()).entryList({QStringLiteral("config.backup-*")}, QDir::Files);
  ASSERT_EQ(backups.size(), 1);
  QFile backup(dir_.filePath(backups.front()));
  ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
  EXPECT_EQ(backup.readAll(), "{broken");
  EXPECT_EQ(Preferences(path()).getConfig(), load.config);
}

TEST_F(PreferencesTest, LegacyKernelSettingsMoveInAndGoOnlyAfterTheSave) {
  KarvoConfig legacy;
  legacy.mixedPort = 1234;
  writeStore({{"karvo_config", legacy.toJson().dump()}, {"token", "t"}});
  {
    Preferences prefs(path());
    EXPECT_EQ(prefs.getKarvoConfig(), legacy);
    // A store that cannot be written keeps the legacy key.
    ASSERT_TRUE(QFile::remove(path()));
    // prefs has already read the legacy settings. With a directory in place of the file they must
    // still be returned, and it is the write that fails.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("shared_preferences.json")));
    const auto load = prefs.loadConfig();
    EXPECT_EQ(load.config.patchKarvoConfig.mixedPort, 1234);
    // The flag tells whether the move was stored, not whether the settings were read: load.config
    // already has 1234, but the legacy key may go only after a successful write.
    EXPECT_FALSE(load.karvoConfigMigrated);
    EXPECT_EQ(prefs.getKarvoConfig(), legacy);
    ASSERT_TRUE(QDir(dir_.path()).rmdir(QStringLiteral("shared_preferences.json")));
  }
  writeStore({{"karvo_config", legacy.toJson().dump()}, {"token", "t"}});
  Preferences prefs(path());
  const auto load = prefs.loadConfig();
  EXPECT_TRUE(load.karvoConfigMigrated);
  const Json store = storeOnDisk();
  EXPECT_FALSE(store.contains("karvo_config"));
  EXPECT_EQ(store["token"], "t");
  EXPECT_EQ(Preferences(path()).getConfig()->patchKarvoConfig.mixedPort, 1234);
}

// Legacy kernel settings predate the IPv6 switch-on: without stored settings
// they take it once; stored settings keep what they hold.
TEST_F(PreferencesTest, LegacyKernelSettingsTakeTheIpv6SwitchOnOnce) {
  KarvoConfig legacy;
  legacy.ipv6 = false;
  legacy.dns.ipv6 = false;
  Config migrated = Config::freshInstall();
  // dns.ipv6 is switched off only in the legacy record, not here. The second row expects both
  // values off, so the legacy settings are taken over as they are when settings are stored beside
  // them.
  migrated.patchKarvoConfig.ipv6 = false;
  struct Case {
    std::optional<Config> stored;
    bool ipv6;
    const char* fault;
  };
  const Case cases[] = {
      {std::nullopt, true, "legacy settings without stored settings must be switched on"},
      {migrated, false, "legacy settings beside migrated stored settings must be kept"},
  };
  for (const auto& c : cases) {
    Json store{{"karvo_config", legacy.toJson().dump()}};
    if (c.stored) store["config"] = c.stored->toJson().dump();
    writeStore(store);
    Preferences prefs(path());
    const auto load = prefs.loadConfig();
    ASSERT_TRUE(load.karvoConfigMigrated) << c.fault;
    EXPECT_EQ(load.config.patchKarvoConfig.ipv6, c.ipv6) << c.fault;
    EXPECT_EQ(load.config.patchKarvoConfig.dns.ipv6, c.ipv6) << c.fault;
    const auto reread = Preferences(path()).getConfig();
    ASSERT_TRUE(reread) << c.fault;
    EXPECT_EQ(*reread, load.config) << c.fault;
  }
}

TEST_F(PreferencesTest, UnreadableLegacyKernelSettingsAreBackedUpAndRemoved) {
  writeStore({{"karvo_config", R"({"mode":"fast"})"}});
  Preferences prefs(path());
  const auto load = prefs.loadConfig();
  // No settings were stored under config, so the source is fresh and not recovered. The unreadable
  // legacy text shows only in backupPaths.
  EXPECT_EQ(load.source, Preferences::ConfigLoad::Source::fresh);
  ASSERT_EQ(load.backupPaths.size(), 1u);
  EXPECT_TRUE(load.backupPaths[0].contains(QStringLiteral("karvo_config")));
  EXPECT_FALSE(storeOnDisk().contains("karvo_config"));
  EXPECT_FALSE(prefs.getKarvoConfig());
}

TEST_F(PreferencesTest, PlainKeysAndClearing) {
  Preferences prefs(path());
  EXPECT_TRUE(prefs.setString(QStringLiteral("token"), QStringLiteral("abc")));
  EXPECT_TRUE(prefs.saveConfig(Config::freshInstall()));
  EXPECT_EQ(Preferences(path()).getString(QStringLiteral("token")), "abc");
  EXPECT_TRUE(prefs.remove(QStringLiteral("token")));
  EXPECT_FALSE(prefs.getString(QStringLiteral("token")));
  EXPECT_TRUE(prefs.setString(QStringLiteral("token"), QStringLiteral("abc")));

  prefs.clearPreferences();
  Preferences reopened(path());
  EXPECT_FALSE(reopened.getString(QStringLiteral("token")));
  EXPECT_FALSE(reopened.getConfig());
  // Clearing leaves the file in place with an empty object in it.
  EXPECT_EQ(storeOnDisk(), Json::object());
}

// Key changes the disk refuses (a logout on a full disk) are made by the
// store's next write: the settings saved once there is room again do not put
// the removed keys back, and the keys answer what was asked meanwhile.
TEST_F(PreferencesTest, AKeyChangeTheDiskRefusedIsMadeByTheNextWrite) {
  // The store gets a subfolder of its own, so that it can be swapped for a file without moving the
  // temporary folder.
  const QString folder = dir_.filePath(QStringLiteral("store"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/shared_preferences.json");
  Preferences prefs(file);
  ASSERT_TRUE(prefs.setString(QStringLiteral("auth_token"), QStringLiteral("old")));
  ASSERT_TRUE(prefs.saveConfig(Config::freshInstall()));

  // A file where the store's folder was: every write fails.
  const QString aside = folder + QStringLiteral(".aside");
  ASSERT_TRUE(QDir().rename(folder, aside));
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  std::vector<std::pair<QString, std::optional<QString>>> changes;
  // No value asks for the key to be removed, and a text asks for it to be set.
  changes.emplace_back(QStringLiteral("auth_token"), std::nullopt);
  changes.emplace_back(QStringLiteral("auth_data"), QStringLiteral("new"));
  EXPECT_FALSE(awaitTask(prefs.changeKeysInBackground(std::move(changes))));
  EXPECT_FALSE(prefs.getString(QStringLiteral("auth_token")).has_value());
  EXPECT_EQ(prefs.getString(QStringLiteral("auth_data")), QStringLiteral("new"));

  // Room again: a settings save writes the changes along.
  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(QDir().rename(aside, folder));
  Config changed = Config::freshInstall();
  // The port differs from the stored one, so this save has to write, and the pending key changes
  // go with it.
  changed.patchKarvoConfig.mixedPort = 7003;
  ASSERT_TRUE(prefs.saveConfig(changed));
  Preferences reread(file);
  EXPECT_FALSE(reread.getString(QStringLiteral("auth_token")).has_value()) << "the removed key came back";
  EXPECT_EQ(reread.getString(QStringLiteral("auth_data")), QStringLiteral("new"));
  ASSERT_TRUE(reread.getConfig().has_value());
  EXPECT_EQ(reread.getConfig()->patchKarvoConfig.mixedPort, 7003);
}

// Two stores on one file, as two processes would have them: one that loaded the
// settings and changed nothing must not put its snapshot back over settings the
// other stored meanwhile, and no write drops the other's keys.
TEST_F(PreferencesTest, AnUnchangedSnapshotNeverReplacesSettingsStoredMeanwhile) {
  Config first = withDav(QStringLiteral("pw"));
  ASSERT_TRUE(Preferences(path()).saveConfig(first));
  // Loads before the other store writes, so from here on it holds the older settings.
  Preferences snapshot(path());
  const auto load = snapshot.loadConfig();
  ASSERT_EQ(load.source, Preferences::ConfigLoad::Source::stored);

  Config newer = first;
  newer.patchKarvoConfig.mixedPort = 7444;
  Preferences other(path());
  ASSERT_TRUE(other.saveConfig(newer));
  ASSERT_TRUE(other.setString(QStringLiteral("token"), QStringLiteral("theirs")));

  // The exit's save of unchanged settings writes nothing.
  EXPECT_TRUE(snapshot.saveConfig(load.config));
  EXPECT_EQ(Preferences(path()).getConfig(), newer);
  // Another key goes over what the file holds now.
  ASSERT_TRUE(snapshot.setString(QStringLiteral("session"), QStringLiteral("mine")));
  EXPECT_EQ(Preferences(path()).getConfig(), newer);
  EXPECT_EQ(Preferences(path()).getString(QStringLiteral("token")), "theirs");
  // Settings this store did change are stored, beside the other's keys.
  Config changed = load.config;
  changed.appSetting.autoRun = !changed.appSetting.autoRun;
  ASSERT_TRUE(snapshot.saveConfig(changed));
  Preferences reread(path());
  // The settings are one text under one key, so they are replaced as a whole: changed comes from
  // the older load, and the 7444 stored by the other writer is gone. Only separate keys such as
  // token and session are kept side by side.
  EXPECT_EQ(reread.getConfig(), changed);
  EXPECT_EQ(reread.getString(QStringLiteral("token")), "theirs");
  EXPECT_EQ(reread.getString(QStringLiteral("session")), "mine");
}

TEST_F(PreferencesTest, ANewInstallationsSettingsAreStoredUnlessAnotherWriterCameFirst) {
  {
    Preferences fresh(path());
    const auto load = fresh.loadConfig();
    ASSERT_EQ(load.source, Preferences::ConfigLoad::Source::fresh);
    // The config is the one just loaded, yet it must be written, because the file holds no
    // settings so far.
    ASSERT_TRUE(fresh.saveConfig(load.config));
    EXPECT_EQ(Preferences(path()).getConfig(), Config::freshInstall()) << "nobody else wrote: stored";
  }
  ASSERT_TRUE(QFile::remove(path()));
  Preferences fresh(path());
  const auto load = fresh.loadConfig();
  Config theirs = withDav(QStringLiteral("pw"));
  ASSERT_TRUE(Preferences(path()).saveConfig(theirs));
  // Settings have appeared in the file since the load, so the same unchanged save now leaves them
  // alone and still returns true.
  EXPECT_TRUE(fresh.saveConfig(load.config));
  EXPECT_EQ(Preferences(path()).getConfig(), theirs);
}

}  // namespace
