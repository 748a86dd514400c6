// Nothing the user has is lost: a settings save the disk refuses, a damaged
// store cleared on request, settings kept in a backup, clearing data, and a
// settings folder that refuses the lock file.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "account/auth/auth_service.h"
#include "common/app_path.h"
#include "common/print.h"
#include "common/preferences.h"
#include "controller/clear_data.h"
#include "controller/scripted_kernel.h"
#include "controller/startup.h"
#include "common/one_shot_timers.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "platform/atomic_file.h"

namespace {

QByteArray keptBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void keptPlace(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// ---- a settings save the disk refuses ----

TEST_F(ControllerTest, ASettingsSaveTheDiskRefusesIsToldOnceAndTriedAgainAtTheNextSave) {
  // A file where the store's folder should be: every write of the store fails.
  const QString blocked = home_.filePath(QStringLiteral("blocked"));
  keptPlace(blocked, "not a folder");
  const QString path = blocked + QStringLiteral("/shared_preferences.json");
  Preferences refused(path);
  configure = [&refused](AppControllerOptions& options) { options.preferences = &refused; };
  auto& ctl = controller();
  // Every notice shown, by its id.
  std::map<QString, QString> told;
  cells::Scope scope;
  scope.watch(queue_.shownMessages(), [&told](const std::vector<CommonMessage>& shown) {
    for (const auto& message : shown) told.emplace(message.id, message.text);
  });

  const auto save = [&ctl](int port) {
    Config config = globalState().config;
    config.patchKarvoConfig.mixedPort = port;
    replaceSettings(config);
    awaitTask(ctl.savePreferences());
  };
  save(7001);
  save(7002);
  ASSERT_EQ(told.size(), 1U) << "a refused save is told";
  EXPECT_EQ(queue_.queuedCount(), 0U) << "a refused save is told once, not at every save";
  const QString& text = told.begin()->second;
  EXPECT_TRUE(text.startsWith(AppLocalizations::current().settingsNotSaved(QString()).left(20))) << text.toStdString();
  EXPECT_TRUE(text.contains(path)) << "the notice says which file and why";

  // Room again: the next save stores the settings kept in memory.
  ASSERT_TRUE(QFile::remove(blocked));
  save(7003);
  Preferences reread(path);
  ASSERT_TRUE(reread.getConfig().has_value());
  EXPECT_EQ(reread.getConfig()->patchKarvoConfig.mixedPort, 7003);
  EXPECT_EQ(told.size() + queue_.queuedCount(), 1U);

  // A later refusal, after a save went through, is told again.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir(blocked).removeRecursively());
  keptPlace(blocked, "not a folder");
  save(7004);
  // Shown, or waiting while the first is still shown.
  EXPECT_EQ(told.size() + queue_.queuedCount(), 2U);
}

// ---- settings written on the store's writer ----

// The write is held on the writer thread: the exit ends the process only once
// the settings are in the file, and the interface thread stays free meanwhile.
TEST_F(ControllerTest, AnExitEndsTheProcessOnlyOnceTheSettingsAreWritten) {
  auto& ctl = controller();
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  QThread* writer = nullptr;
  store_->setWriteHook([&] {
    std::unique_lock lock(mutex);
    writer = QThread::currentThread();
    changed.notify_all();
    changed.wait(lock, [&open] { return open; });
  });
  Config config = globalState().config;
  config.patchKarvoConfig.mixedPort = 7701;
  replaceSettings(config);

  auto exiting = ctl.handleExit();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&writer] { return writer != nullptr; });
  }
  EXPECT_NE(writer, QThread::currentThread()) << "the settings are written away from the interface thread";
  // The interface thread goes on answering; nothing ends the process yet.
  QCoreApplication::processEvents();
  EXPECT_TRUE(exits.empty());
  {
    const std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  awaitTask(exiting);
  store_->setWriteHook({});
  EXPECT_EQ(exits.size(), 1U);
  const auto stored = Preferences(home_.filePath(QStringLiteral("shared_preferences.json"))).getConfig();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->patchKarvoConfig.mixedPort, 7701);
}

// ---- the damaged-store question ----

TEST_F(ControllerTest, ClearingADamagedStoreKeepsItsBytesInABackup) {
  for (const std::optional<bool> answer : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    SCOPED_TRACE(answer ? (*answer ? "confirm" : "cancel") : "dismissed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
    // Damaged, and holding the account's keys.
    const QByteArray damaged = R"({"auth_token":"protected-token","config":"{\"profiles\":[)";
    keptPlace(path, damaged);
    Preferences broken(path);
    ASSERT_FALSE(broken.isInit());
    configure = [&broken](AppControllerOptions& options) { options.preferences = &broken; };
    controller_.reset();
    exits.clear();
    dialogAnswer = answer;
    EXPECT_FALSE(awaitTask(controller().handlePreference()));
    EXPECT_EQ(exits, std::vector<int>{0});

    const QStringList backups = broken.backupFiles();
    if (answer.value_or(false)) {
      EXPECT_FALSE(QFile::exists(path)) << "the next start begins with an empty store";
      ASSERT_EQ(backups.size(), 1) << "the damaged store was deleted without a backup";
      EXPECT_EQ(keptBytes(backups.front()), damaged);
    } else {
      EXPECT_EQ(keptBytes(path), damaged);
      EXPECT_TRUE(backups.isEmpty());
    }
  }
}

// ---- the start-up clean-up of profile files ----

TEST(StoreCleanUp, RunsOnlyAfterANormalLoadWithNoSettingsBackup) {
  using Source = Preferences::ConfigLoad::Source;
  struct Case {
    Source source;
    QStringList backups;
    bool allowed;
  };
  const QString backup = QStringLiteral("/home/config.backup-1.json");
  const Case cases[] = {
      {Source::stored, {}, true},
      // Defaults in place of unreadable settings name no profile.
      {Source::recovered, {backup}, false},
      {Source::unavailable, {}, false},
      // Nothing read: no settings tell which files are the user's.
      {Source::fresh, {}, false},
      // Stored defaults after a recovery: the backup's profiles are not known.
      {Source::stored, {backup}, false},
  };
  for (const auto& c : cases) {
    Preferences::ConfigLoad load;
    load.source = c.source;
    EXPECT_EQ(storeCleanUpAllowed(load, c.backups), c.allowed)
        << static_cast<int>(c.source) << ' ' << c.backups.join(QLatin1Char(',')).toStdString();
  }
}

// ---- what an interrupted write left ----

// A write interrupted by SIGKILL leaves its whole temporary copy beside the
// file, and a configuration check its check file. The start-up removes those of
// the client's own real folders, by their exact names only; anything else
// stays, above all a user's file whose name merely looks like one.
TEST_F(ControllerTest, TheStartUpRemovesOnlyTheLeftoversOfItsOwnWrites) {
  const QString home = appPath().homeDirPath();
  const QString temp = appPath().tempPath();
  const QString outside = home_.filePath(QStringLiteral("outside"));
  const QString written = home + QStringLiteral("/registry.json");
  const QStringList leftovers{
      platform::temporaryNameBeside(written),
      home + QStringLiteral("/config.yaml.norvale-tmp-0000000000000000"),
      appPath().profilesPath() + QStringLiteral("/p1.yaml.norvale-tmp-0123456789abcdef"),
      appPath().getProvidersDirPath(QStringLiteral("p1")) + QStringLiteral("/rules.yaml.norvale-tmp-fedcba9876543210"),
      temp + QStringLiteral("/validate1.yaml.norvale-tmp-00000000000000ff"),
      // A check file a killed check left: a whole copy of a profile.
      temp + QStringLiteral("/validate1718000000123456qwertyui.yaml"),
      QFileInfo(appPath().validateFilePath()).absoluteFilePath(),
      // A folder named by the caller: the icon cache.
      home + QStringLiteral("/icons/3fa1c0.norvale-tmp-aaaaaaaaaaaaaaaa"),
  };
  const QStringList kept{
      written,
      // A user's own names that only look like a leftover, and the names
      // earlier writes used, which a user's name can have by chance.
      home + QStringLiteral("/notes.txt.tmp-mine"),
      appPath().profilesPath() + QStringLiteral("/p1.yaml.tmp-backup"),
      home + QStringLiteral("/registry.json.tmp-3k2j1x9q0b7a"),
      // Not the write's exact form: no random part, capitals, one digit short,
      // more after it, no name before it.
      home + QStringLiteral("/config.yaml.norvale-tmp-"),
      home + QStringLiteral("/x.norvale-tmp-0123456789ABCDEF"),
      home + QStringLiteral("/x.norvale-tmp-0123456789abcde"),
      home + QStringLiteral("/x.norvale-tmp-0123456789abcdef.bak"),
      home + QStringLiteral("/.norvale-tmp-0123456789abcdef"),
      // Not a check file's exact form, or not in the checks' folder: a
      // profile's id may look like one.
      temp + QStringLiteral("/validate.yaml"),
      temp + QStringLiteral("/validate1234.yaml"),
      temp + QStringLiteral("/validate1718000000123456qwertyu.yaml"),
      temp + QStringLiteral("/validate1718000000123456qwertyui.yml"),
      appPath().profilesPath() + QStringLiteral("/validate1718000000123456qwertyui.yaml"),
      home + QStringLiteral("/validate1718000000123456qwertyui.yaml"),
      // Not the client's own folders.
      home + QStringLiteral("/mine/a.json.norvale-tmp-0123456789abcdef"),
      outside + QStringLiteral("/elsewhere.yaml.norvale-tmp-0123456789abcdef"),
  };
  for (const auto& path : leftovers + kept) keptPlace(path, "a whole copy\n");
  // A folder and a link by such a name are no leftovers either.
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/folder.norvale-tmp-0123456789abcdef")));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/elsewhere.yaml.norvale-tmp-0123456789abcdef"),
                          home + QStringLiteral("/link.norvale-tmp-0123456789abcdef")));

  const QStringList removed = cleanUpInterruptedWrites({home + QStringLiteral("/icons")});
  EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(leftovers.begin(), leftovers.end()));
  for (const auto& path : leftovers) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString() << " stayed";
  for (const auto& path : kept) EXPECT_EQ(keptBytes(path), "a whole copy\n") << path.toStdString() << " was removed";
  EXPECT_TRUE(QFileInfo(home + QStringLiteral("/folder.norvale-tmp-0123456789abcdef")).isDir());
  EXPECT_TRUE(QFileInfo(home + QStringLiteral("/link.norvale-tmp-0123456789abcdef")).isSymLink());
}

// The home's temp/ and profiles/ (or a provider folder) are links to folders of
// other programs, /tmp-like folders whose files have names of every form, the
// client's own included: the clean-up lists no folder behind a link, and every
// file there stays.
TEST_F(ControllerTest, TheStartUpListsNoFolderBehindALink) {
  const QString home = appPath().homeDirPath();
  const QString sharedTemp = home_.filePath(QStringLiteral("shared-tmp"));
  const QString otherProfiles = home_.filePath(QStringLiteral("other-profiles"));
  const QString otherProvider = home_.filePath(QStringLiteral("other-provider"));
  const QStringList others{
      sharedTemp + QStringLiteral("/session.log.tmp-1"),
      sharedTemp + QStringLiteral("/x.tmp-1"),
      sharedTemp + QStringLiteral("/cache.bin.norvale-tmp-0123456789abcdef"),
      sharedTemp + QStringLiteral("/validate1718000000123456qwertyui.yaml"),
      otherProfiles + QStringLiteral("/p1.yaml.norvale-tmp-0123456789abcdef"),
      otherProfiles + QStringLiteral("/providers/p2/rules.yaml.norvale-tmp-0123456789abcdef"),
      otherProvider + QStringLiteral("/rules.yaml.norvale-tmp-0123456789abcdef"),
  };
  for (const auto& path : others) keptPlace(path, "another program's\n");
  const QString ours = home + QStringLiteral("/registry.json.norvale-tmp-0123456789abcdef");

  struct Case {
    const char* name;
    // The folders of the home that are links, and where each leads.
    std::vector<std::pair<QString, QString>> links;
    bool relative = false;
  };
  const Case cases[] = {
      {"temp/ is a link", {{QStringLiteral("temp"), sharedTemp}}},
      {"profiles/ is a link", {{QStringLiteral("profiles"), otherProfiles}}},
      {"a provider folder is a link", {{QStringLiteral("profiles/providers/p3"), otherProvider}}},
      {"both, by relative links", {{QStringLiteral("temp"), sharedTemp}, {QStringLiteral("profiles"), otherProfiles}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& folder : {QStringLiteral("temp"), QStringLiteral("profiles")}) {
      const QString path = home + QLatin1Char('/') + folder;
      if (!QFile::remove(path)) QDir(path).removeRecursively();
    }
    for (const auto& [folder, target] : c.links) {
      const QString link = home + QLatin1Char('/') + folder;
      ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
      const QString named = c.relative ? QFileInfo(link).dir().relativeFilePath(target) : target;
      ASSERT_EQ(::symlink(QFile::encodeName(named).constData(), QFile::encodeName(link).constData()), 0);
    }
    keptPlace(ours, "a whole copy\n");

    std::vector<QString> logged;
    commonPrint().setSink([&logged](const QString& line, LogLevel) { logged.push_back(line); });
    const QStringList removed = cleanUpInterruptedWrites();
    commonPrint().setSink(nullptr);
    EXPECT_EQ(removed, QStringList{ours}) << removed.join(QLatin1Char(' ')).toStdString();
    for (const auto& path : others) EXPECT_EQ(keptBytes(path), "another program's\n") << path.toStdString() << " was removed";
    // What stays behind a link is told in the log, folder by folder.
    for (const auto& [folder, target] : c.links) {
      const QString told = QStringLiteral("not cleaned up, as it is a link to another folder: ") + home + QLatin1Char('/') + folder;
      EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&told](const QString& line) { return line.endsWith(told); }))
          << told.toStdString();
    }
  }
}

// The start-up's own folders, with the client's home a link: the real folders
// behind it are cleaned, the linked ones not.
TEST_F(ControllerTest, TheStartUpCleansTheFoldersOfAHomeThatIsALink) {
  const QString home = appPath().homeDirPath();
  const QString real = home_.filePath(QStringLiteral("real-home"));
  const QString shared = home_.filePath(QStringLiteral("shared-tmp"));
  ASSERT_TRUE(QDir().mkpath(real));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(home).absolutePath()));
  ASSERT_TRUE(QFile::link(real, home));
  ASSERT_TRUE(QFile::link(shared, real + QStringLiteral("/temp")));
  const QString ours = appPath().profilesPath() + QStringLiteral("/p1.yaml.norvale-tmp-0123456789abcdef");
  const QString theirs = shared + QStringLiteral("/x.norvale-tmp-0123456789abcdef");
  keptPlace(ours, "a whole copy\n");
  keptPlace(theirs, "another program's\n");

  const QStringList removed = cleanUpInterruptedWrites();
  EXPECT_EQ(removed, QStringList{ours});
  EXPECT_FALSE(QFileInfo::exists(ours));
  EXPECT_EQ(keptBytes(theirs), "another program's\n");
}

// ---- clearing data ----

// The notices shown or waiting in `queue`, each closed in turn as the user
// would close it.
std::vector<QString> closeEach(MessageQueue& queue) {
  std::vector<QString> told;
  for (int shown = 0; shown < 8 && !queue.shownMessages().value().empty(); ++shown) {
    const CommonMessage message = queue.shownMessages().value().front();
    told.push_back(message.text);
    queue.cancelMessage(message.id);
  }
  return told;
}

TEST_F(ControllerTest, ClearingDataDeletesTheProfileFilesAndForgetsTheLogin) {
  auto& ctl = controller();
  const QString profile = appPath().getProfilePath(QStringLiteral("p1"));
  const QString provider = appPath().profilesPath() + QStringLiteral("/providers/p1/rules.yaml");
  const QString outside = home_.filePath(QStringLiteral("outside/keep.yaml"));
  keptPlace(profile, "proxies: []\n");
  keptPlace(provider, "payload: []\n");
  keptPlace(appPath().configFilePath(), "mixed-port: 7890\n");
  keptPlace(outside, "not the client's\n");
  const QString check = appPath().tempPath() + QStringLiteral("/validate1718000000123456qwertyui.yaml");
  keptPlace(check, "proxies: []\n");
  // A link inside the profiles folder that leads out of the home directory.
  ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), appPath().profilesPath() + QStringLiteral("/outlink")));
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer auth"), QStringLiteral("token")));
  ASSERT_TRUE(AuthService::isLoggedIn());

  awaitTask(clearAllData(ctl));
  EXPECT_FALSE(QFileInfo::exists(profile));
  EXPECT_FALSE(QFileInfo::exists(provider));
  // Gone, or what the default settings write: never the former profile's.
  EXPECT_NE(keptBytes(appPath().configFilePath()), "mixed-port: 7890\n");
  EXPECT_FALSE(AuthService::isLoggedIn()) << "the account's login stayed in memory";
  EXPECT_FALSE(AuthService::authData().has_value());
  EXPECT_EQ(keptBytes(outside), "not the client's\n") << "a file outside the home directory was deleted";
  EXPECT_FALSE(QFileInfo::exists(check)) << "the check file of a killed check stayed";
  EXPECT_EQ(globalState().config, Config::freshInstall());
}

// The profiles folder cannot be changed (read-only; for root, which may change
// a read-only folder, a read-only file system): the store and the login go,
// but the user is told what stayed and why, the log never calls it cleared,
// and the profile file with its nodes' passwords is where it was. A check file
// a killed check left goes either way.
TEST_F(ControllerTest, ClearingDataSaysWhatCouldNotBeDeletedAndWhy) {
  auto& ctl = controller();
  const QString profiles = appPath().profilesPath();
  const QString profile = appPath().getProfilePath(QStringLiteral("p1"));
  const QString check = appPath().tempPath() + QStringLiteral("/validate1718000000123456qwertyui.yaml");
  const QString usersOwn = appPath().tempPath() + QStringLiteral("/validate.yaml");
  keptPlace(check, "proxies: []\n");
  keptPlace(usersOwn, "mine\n");
  ASSERT_TRUE(QDir().mkpath(profiles));
  bool mounted = false;
  if (::geteuid() == 0) {
    if (::mount("tmpfs", QFile::encodeName(profiles).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    mounted = true;
  }
  keptPlace(profile, "proxies: [{name: a, password: secret}]\n");
  if (mounted) {
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(profiles).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
        << std::strerror(errno);
  } else {
    ASSERT_TRUE(QFile::setPermissions(profiles, QFile::ReadOwner | QFile::ExeOwner));
  }
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer auth"), QStringLiteral("token")));
  QStringList logged;
  commonPrint().setSink([&logged](const QString& line, LogLevel) { logged << line; });
  ManualTimers clock;
  MessageQueue shown(clock);
  globalState().setMessageQueue(&shown);

  awaitTask(clearAllData(ctl));
  commonPrint().setSink({});
  // Long after a brief notice has gone, what stayed is still told: every
  // notice left, each taken off in turn as the user would close it.
  clock.advance(CommonMessage::kDefaultDuration * 20);
  const std::vector<QString> told = closeEach(shown);
  globalState().setMessageQueue(&queue_);
  const QByteArray stayed = keptBytes(profile);
  if (mounted) {
    ::umount2(QFile::encodeName(profiles).constData(), MNT_DETACH);
  } else {
    QFile::setPermissions(profiles, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  EXPECT_EQ(stayed, "proxies: [{name: a, password: secret}]\n");
  EXPECT_EQ(std::count(told.begin(), told.end(), AppLocalizations::current().filesNotClearedDenied(profiles)), 1)
      << "the user was not told";
  for (const auto& line : logged)
    EXPECT_FALSE(line.contains(QStringLiteral("login cleared"))) << "called cleared: " << line.toStdString();
  EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QStringLiteral("could not delete ") + profiles))
      << logged.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(QFileInfo::exists(check)) << "the check file of a killed check stayed";
  EXPECT_EQ(keptBytes(usersOwn), "mine\n");
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_EQ(globalState().config, Config::freshInstall());
}

// The profiles folder is a link to a folder elsewhere: the client removes
// its link, never what lies behind it, and says in a notice that stays until
// closed that the folder it led to was left with its files, and where. The
// log never calls it cleared.
TEST_F(ControllerTest, ClearingDataRemovesALinkedProfilesFolderOnlyAndSaysWhereItsFilesStayed) {
  auto& ctl = controller();
  const QString profiles = appPath().profilesPath();
  const QString elsewhere = home_.filePath(QStringLiteral("elsewhere/profiles"));
  const QString kept = elsewhere + QStringLiteral("/p1.yaml");
  keptPlace(kept, "proxies: [{name: a, password: secret}]\n");
  QDir(profiles).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(profiles).absolutePath()));
  ASSERT_TRUE(QFile::link(elsewhere, profiles));
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer auth"), QStringLiteral("token")));
  QStringList logged;
  commonPrint().setSink([&logged](const QString& line, LogLevel) { logged << line; });
  ManualTimers clock;
  MessageQueue shown(clock);
  globalState().setMessageQueue(&shown);

  awaitTask(clearAllData(ctl));
  commonPrint().setSink({});
  clock.advance(CommonMessage::kDefaultDuration * 20);
  const std::vector<QString> told = closeEach(shown);
  globalState().setMessageQueue(&queue_);

  EXPECT_FALSE(QFileInfo(profiles).isSymLink() || QFileInfo::exists(profiles)) << "the client's link stayed";
  EXPECT_EQ(keptBytes(kept), "proxies: [{name: a, password: secret}]\n") << "deleted through the link";
  const QString where = QFileInfo(elsewhere).canonicalFilePath();
  const QString expected = message_text::sentence(QStringLiteral("filesNotClearedLink"), {profiles, where});
  EXPECT_NE(expected, QStringLiteral("filesNotClearedLink")) << "the text is missing from the messages";
  EXPECT_EQ(std::count(told.begin(), told.end(), expected), 1) << "the user was not told where the files stayed";
  for (const auto& line : logged)
    EXPECT_FALSE(line.contains(QStringLiteral("login cleared"))) << "called cleared: " << line.toStdString();
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_EQ(globalState().config, Config::freshInstall());
}

// On a full disk the store cannot be emptied: nothing else is cleared (the
// stored settings still name the profiles), and the user is told why.
TEST_F(ControllerTest, ClearingDataOnAFullDiskChangesNothingAndSaysWhy) {
  const QString disk = home_.filePath(QStringLiteral("disk"));
  ASSERT_TRUE(QDir().mkpath(disk));
  if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  const QString path = disk + QStringLiteral("/shared_preferences.json");
  {
    Preferences store(path);
    ASSERT_TRUE(store.setString(QStringLiteral("auth_token"), QStringLiteral("kept")));
  }
  Preferences full(path);
  configure = [&full](AppControllerOptions& options) { options.preferences = &full; };
  auto& ctl = controller();
  Config config = globalState().config;
  config.patchKarvoConfig.mixedPort = 7001;
  replaceSettings(config);
  const QString profile = appPath().getProfilePath(QStringLiteral("p1"));
  keptPlace(profile, "proxies: []\n");
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer auth"), QStringLiteral("token")));
  {
    QFile filler(disk + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
  }
  // Notices on a clock of the test's own: one that stays outlasts a brief one.
  ManualTimers clock;
  MessageQueue shown(clock);
  globalState().setMessageQueue(&shown);
  std::vector<QString> told;
  cells::Scope scope;
  scope.watch(shown.shownMessages(), [&told](const std::vector<CommonMessage>& now) {
    for (const auto& message : now) told.push_back(message.text);
  });

  awaitTask(clearAllData(ctl));
  QFile::remove(disk + QStringLiteral("/filler"));
  clock.advance(CommonMessage::kDefaultDuration * 20);
  EXPECT_EQ(closeEach(shown), told) << "the notice did not stay until closed";
  globalState().setMessageQueue(&queue_);
  ASSERT_EQ(told.size(), 1U) << "the user was not told";
  const QString expected = AppLocalizations::current().storeNotCleared(QString());
  EXPECT_TRUE(told.front().startsWith(expected.left(expected.indexOf(QLatin1Char('('))))) << told.front().toStdString();
  EXPECT_TRUE(told.front().contains(path)) << told.front().toStdString();
  EXPECT_TRUE(told.front().contains(AppLocalizations::messageForKey(QStringLiteral("storeNoSpace")))) << told.front().toStdString();
  EXPECT_EQ(globalState().config.patchKarvoConfig.mixedPort, 7001) << "the settings in use were reset";
  EXPECT_EQ(keptBytes(profile), "proxies: []\n") << "a profile file was deleted while the stored settings name it";
  EXPECT_TRUE(AuthService::isLoggedIn());
  EXPECT_EQ(Preferences(path).getString(QStringLiteral("auth_token")), QStringLiteral("kept"));
  awaitTask(AuthService::logout());
  ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
}

// ---- a window's start the lock refuses ----

// A window's start that cannot go on says why in a message box (the dialogs'
// failure box) and ends with code 1; one that hands over to a running window
// ends quietly with 0. Other clients hold the lock here as they would: with
// their own open lock files.
TEST_F(ControllerTest, AWindowStartTheLockRefusesSaysWhyInAMessageBox) {
  const auto l10n = AppLocalizations::current();
  const QString lock = appPath().lockFilePath();
  const QString headlessLock = QFileInfo(lock).dir().filePath(QStringLiteral("Norvale.headless.lock"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).absolutePath()));
  const auto holdLock = [](const QString& path) {
    auto file = std::make_unique<QFile>(path);
    EXPECT_TRUE(file->open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(::flock(file->handle(), LOCK_EX | LOCK_NB), 0);
    return file;
  };
  const QString unavailable = l10n.lockUnavailable(lock + QStringLiteral(": "));
  const struct {
    const char* name;
    std::function<std::vector<std::unique_ptr<QFile>>()> prepare;
    int code;
    // The box's text, or its start; empty: no box.
    QString box;
  } cases[] = {
      {"the lock file cannot be opened",
       [&] {
         EXPECT_TRUE(QDir().mkpath(lock));
         return std::vector<std::unique_ptr<QFile>>{};
       },
       1, QStringLiteral("Norvale: ") + unavailable.left(unavailable.indexOf(lock) + lock.size() + 2)},
      {"a client without a window runs",
       [&] {
         std::vector<std::unique_ptr<QFile>> held;
         held.push_back(holdLock(headlessLock));
         held.push_back(holdLock(lock));
         return held;
       },
       1, QStringLiteral("Norvale: ") + l10n.runningHeadless()},
      {"a window runs",
       [&] {
         std::vector<std::unique_ptr<QFile>> held;
         held.push_back(holdLock(lock));
         return held;
       },
       0, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(lock).removeRecursively();
    QFile::remove(lock);
    dialogs.clear();
    const auto held = c.prepare();
    auto& ctl = controller();
    const std::optional<int> code = awaitTask(claimWindowInstance(*ctl.ports().dialogs));
    EXPECT_EQ(code, std::optional<int>(c.code));
    if (c.box.isEmpty()) {
      EXPECT_TRUE(dialogs.empty());
    } else {
      ASSERT_EQ(dialogs.size(), 1U) << "no message box";
      EXPECT_TRUE(dialogs.front().startsWith(c.box)) << dialogs.front().toStdString();
      EXPECT_FALSE(dialogs.front().contains(QStringLiteral("runningHeadless"))) << "a message key is shown as text";
    }
  }
  QDir(lock).removeRecursively();
  QFile::remove(lock);
}

// A store that may not be written (here a read-only disk) is not a full disk:
// the user is told the cause, and not to free space.
TEST_F(ControllerTest, ClearingDataThatMayNotBeWrittenSaysSoAndNotToFreeSpace) {
  const QString disk = home_.filePath(QStringLiteral("disk"));
  ASSERT_TRUE(QDir().mkpath(disk));
  const QByteArray mountPoint = QFile::encodeName(disk);
  if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  const QString path = disk + QStringLiteral("/shared_preferences.json");
  {
    Preferences store(path);
    ASSERT_TRUE(store.setString(QStringLiteral("auth_token"), QStringLiteral("kept")));
  }
  Preferences locked(path);
  configure = [&locked](AppControllerOptions& options) { options.preferences = &locked; };
  auto& ctl = controller();
  ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k,mode=0700"), 0)
      << std::strerror(errno);
  std::vector<QString> told;
  cells::Scope scope;
  scope.watch(queue_.shownMessages(), [&told](const std::vector<CommonMessage>& shown) {
    for (const auto& message : shown) told.push_back(message.text);
  });

  awaitTask(clearAllData(ctl));
  ASSERT_EQ(told.size(), 1U) << "the user was not told";
  EXPECT_TRUE(told.front().contains(AppLocalizations::messageForKey(QStringLiteral("storeDenied"))))
      << told.front().toStdString();
  EXPECT_FALSE(told.front().contains(AppLocalizations::messageForKey(QStringLiteral("storeNoSpace"))))
      << told.front().toStdString();
  EXPECT_FALSE(told.front().contains(QStringLiteral("space"), Qt::CaseInsensitive)) << told.front().toStdString();
  EXPECT_TRUE(told.front().contains(path)) << told.front().toStdString();
  EXPECT_EQ(Preferences(path).getString(QStringLiteral("auth_token")), QStringLiteral("kept"));
  ::umount2(mountPoint.constData(), MNT_DETACH);
}

// ---- the real client ----

constexpr int kKeptGuardMs = 180000;

struct ClientRun {
  int exitCode = -1;
  QByteArray output;
};

QProcessEnvironment keptClientEnvironment(const QString& home) {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  environment.remove(QStringLiteral("XDG_DATA_HOME"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The texts the tests compare are the English ones.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
  environment.insert(QStringLiteral("LUMVIK_STANDIN_DELAY_SCALE"), QStringLiteral("0.01"));
  environment.insert(QStringLiteral("NORVALE_ELEVATED"), QStringLiteral("0"));
  environment.insert(QStringLiteral("NORVALE_SERVICE_TOOL"), home + QStringLiteral("/no-service-tool"));
  const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
  environment.insert(QStringLiteral("ASAN_OPTIONS"),
                     (asan.isEmpty() ? QString() : asan + QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
  return environment;
}

QString keptClientProgram() {
  const QString dir = QCoreApplication::applicationDirPath();
  const QString client = dir + QStringLiteral("/norvale");
  if (!QFileInfo(client).isExecutable() || !QFileInfo(dir + QStringLiteral("/lumvikCore")).isExecutable()) return {};
  return client;
}

// The home's data folder, as the client finds it from HOME.
QString dataFolderOf(const QString& home) { return home + QStringLiteral("/.local/share/norvale"); }

// Starts the client in `home`, waits until `until` holds (of its output so far),
// then asks it to end and waits for that.
ClientRun runClientUntil(const QString& home, const QStringList& arguments,
                         const std::function<bool(const QByteArray&)>& until) {
  QProcess client;
  client.setProcessEnvironment(keptClientEnvironment(home));
  client.setProcessChannelMode(QProcess::MergedChannels);
  ClientRun run;
  QObject::connect(&client, &QProcess::readyRead, [&] { run.output += client.readAll(); });
  client.start(keptClientProgram(), arguments);
  EXPECT_TRUE(client.waitForStarted(kKeptGuardMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return until(run.output) || client.state() == QProcess::NotRunning; }, kKeptGuardMs))
      << run.output.toStdString();
  if (client.state() != QProcess::NotRunning) {
    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    EXPECT_TRUE(client.waitForFinished(kKeptGuardMs)) << "the client did not end";
  }
  run.output += client.readAll();
  run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
  return run;
}

TEST(KeptData, SettingsKeptInABackupCostNoProfileFile) {
  if (keptClientProgram().isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
  QTemporaryDir home;
  const QString data = dataFolderOf(home.path());
  keptPlace(data + QStringLiteral("/shared_preferences.json"), R"({"config":"{\"profiles\":[{\"id\":\"p1\","})");
  const QString profile = data + QStringLiteral("/profiles/p1.yaml");
  const QString provider = data + QStringLiteral("/profiles/providers/p1/rules.yaml");
  keptPlace(profile, "proxies: []\n");
  keptPlace(provider, "payload: []\n");

  // The first start reads no settings; the second finds the defaults stored and the backup beside them.
  for (const char* start : {"recovered", "after the recovery"}) {
    SCOPED_TRACE(start);
    const auto run = runClientUntil(home.path(), {}, [&](const QByteArray& output) {
      return !QFileInfo::exists(profile) || output.contains("clean-up of profile files is skipped");
    });
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(profile)) << "the profile file was deleted";
    EXPECT_TRUE(QFileInfo::exists(provider)) << "the provider file was deleted";
  }
}

// The real client, its home's temp/ a link to a folder of other programs: at
// its start it removes its own leftover from its profiles folder, and every
// file of the linked folder stays, whatever its name.
TEST(KeptData, TheClientsStartLeavesTheFilesOfALinkedTempFolderAlone) {
  if (keptClientProgram().isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
  QTemporaryDir home;
  const QString data = dataFolderOf(home.path());
  const QString shared = home.filePath(QStringLiteral("shared-tmp"));
  const QStringList others{shared + QStringLiteral("/x.tmp-1"), shared + QStringLiteral("/session.log.tmp-1"),
                           shared + QStringLiteral("/a.norvale-tmp-0123456789abcdef"),
                           shared + QStringLiteral("/validate1718000000123456qwertyui.yaml")};
  for (const auto& path : others) keptPlace(path, "another program's\n");
  const QString mine = data + QStringLiteral("/profiles/notes.txt.tmp-mine");
  keptPlace(mine, "the user's\n");
  const QString leftover = data + QStringLiteral("/profiles/p1.yaml.norvale-tmp-0123456789abcdef");
  keptPlace(leftover, "a whole copy\n");
  ASSERT_TRUE(QFile::link(shared, data + QStringLiteral("/temp")));

  const auto run = runClientUntil(home.path(), {}, [](const QByteArray& output) {
    return output.contains("the clean-up of profile files");
  });
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_FALSE(QFileInfo::exists(leftover)) << run.output.toStdString();
  for (const auto& path : others) EXPECT_EQ(keptBytes(path), "another program's\n") << path.toStdString() << " was removed";
  EXPECT_EQ(keptBytes(mine), "the user's\n");
  EXPECT_TRUE(QFileInfo(data + QStringLiteral("/temp")).isSymLink());
}

// A lock file that cannot be opened: as a folder in its place (refused even to
// root), the headless client's own lock file as such a folder, and as a
// settings folder on a read-only file system where one can be mounted.
enum class Refusal { folderInPlace, headlessFolderInPlace, readOnlyMount };

class LockRefused : public ::testing::TestWithParam<std::tuple<Refusal, bool>> {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2(QFile::encodeName(data_).constData(), MNT_DETACH);
  }
  QTemporaryDir home_;
  QString data_;
  bool mounted_ = false;
};

TEST_P(LockRefused, IsReportedAndEndsTheStartWithAnErrorCode) {
  if (keptClientProgram().isEmpty()) GTEST_SKIP() << "the client and the stand-in kernel are not built beside the tests";
  const auto [refusal, headless] = GetParam();
  data_ = dataFolderOf(home_.path());
  ASSERT_TRUE(QDir().mkpath(data_));
  // The file the message names first: the one that could not be opened.
  QString refused = data_ + QStringLiteral("/Norvale.lock");
  if (refusal == Refusal::folderInPlace) {
    ASSERT_TRUE(QDir().mkpath(refused));
  } else if (refusal == Refusal::headlessFolderInPlace) {
    refused = data_ + QStringLiteral("/Norvale.headless.lock");
    ASSERT_TRUE(QDir().mkpath(refused));
  } else {
    if (::mount("tmpfs", QFile::encodeName(data_).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
      GTEST_SKIP() << "no read-only file system can be mounted here";
    mounted_ = true;
    // The headless client opens its own lock file first.
    if (headless) refused = data_ + QStringLiteral("/Norvale.headless.lock");
  }
  const auto run = runClientUntil(home_.path(), headless ? QStringList{QStringLiteral("--service")} : QStringList{},
                                  [](const QByteArray& output) { return output.contains("proxy started") || output.contains("proxy stopped"); });
  EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("single-instance lock cannot be taken")) << run.output.toStdString();
  const QByteArray named = "single-instance lock cannot be taken: " + refused.toUtf8() + ": ";
  EXPECT_TRUE(run.output.contains(named)) << "the message names the file that failed first: " << run.output.toStdString();
  // The window says it in a message box (offscreen, where no box can be seen,
  // its text is logged); the headless client has none.
  const QString box = AppLocalizations::current().lockUnavailable(refused + QStringLiteral(": "));
  const QByteArray boxStart = "message box: Norvale: " + box.left(box.indexOf(refused) + refused.size() + 2).toUtf8();
  EXPECT_EQ(run.output.contains(boxStart), !headless) << run.output.toStdString();
  EXPECT_FALSE(run.output.contains("already running")) << "no other client runs";
  EXPECT_FALSE(run.output.contains("proxy started")) << run.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, LockRefused,
                         // Only the headless client opens its own lock file.
                         ::testing::Values(std::tuple(Refusal::folderInPlace, false), std::tuple(Refusal::folderInPlace, true),
                                           std::tuple(Refusal::headlessFolderInPlace, true),
                                           std::tuple(Refusal::readOnlyMount, false), std::tuple(Refusal::readOnlyMount, true)),
                         [](const auto& info) {
                           const Refusal refusal = std::get<0>(info.param);
                           return std::string(refusal == Refusal::folderInPlace           ? "FolderInPlace"
                                              : refusal == Refusal::headlessFolderInPlace ? "HeadlessFolderInPlace"
                                                                                          : "ReadOnlyMount") +
                                  (std::get<1>(info.param) ? "_Headless" : "_Window");
                         });

}  // namespace
