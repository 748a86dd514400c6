#include "controller_ops/account_fixture.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "state/global_state.h"
#include "providers/app_state_cells.h"
#include "pages/editor/editor_page.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

namespace {

using namespace std::chrono_literals;

Profile stored(const QString& id) { return *ProfilesExt::getProfile(profilesProvider().value(), id); }

// The account's subscription through the profiles page's "Sync" actions.
class ProfileSyncE2E : public AccountUpdateE2E {
 protected:
  // p1 (current) and p2, both subscriptions; p3 a local file.
  void addProfiles() {
    Profile p1 = stored(QStringLiteral("p1"));
    p1.url = QStringLiteral("http://old.test/one");
    profilesProvider().setProfile(p1);
    Profile p2 = Profile::normal(QStringLiteral("Office"), QStringLiteral("http://old.test/two"));
    p2.id = QStringLiteral("p2");
    profilesProvider().setProfile(p2);
    Profile p3 = Profile::normal(QStringLiteral("Local"));
    p3.id = QStringLiteral("p3");
    profilesProvider().setProfile(p3);
    writeFile(appPath().getProfilePath(QStringLiteral("p2")), kProfileYaml);
    writeFile(appPath().getProfilePath(QStringLiteral("p3")), kProfileYaml);
  }

  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
};

TEST_F(ProfileSyncE2E, ASyncKeepsARenameAndASelectionMadeWhileItRan) {
  start();
  logIn();
  addProfiles();
  ProfileOperations operations(*controller_);
  auto sync = operations.syncProfile(stored(QStringLiteral("p2")));
  EXPECT_TRUE(stored(QStringLiteral("p2")).isUpdating) << "the card shows its progress at once";

  // Meanwhile the user renames the profile and picks a proxy in it.
  Profile edited = stored(QStringLiteral("p2"));
  edited.label = QStringLiteral("Renamed");
  edited.selectedMap[QStringLiteral("Proxy")] = QStringLiteral("a");
  profilesProvider().setProfile(edited);
  awaitTask(std::move(sync));

  const Profile after = stored(QStringLiteral("p2"));
  EXPECT_FALSE(after.isUpdating);
  EXPECT_EQ(after.label, QStringLiteral("Renamed"));
  EXPECT_EQ(after.selectedMap.at(QStringLiteral("Proxy")), QStringLiteral("a"));
  EXPECT_TRUE(after.url.startsWith(panel_->base())) << after.url.toStdString();
  EXPECT_TRUE(after.subscriptionInfo.has_value());
}

TEST_F(ProfileSyncE2E, SyncAllReportsEachFailureOnceAndTheOthersAreUpdated) {
  start();
  logIn();
  addProfiles();
  // p2's file cannot be written: a folder stands where it goes.
  QFile::remove(appPath().getProfilePath(QStringLiteral("p2")));
  ASSERT_TRUE(QDir().mkpath(appPath().getProfilePath(QStringLiteral("p2")) + QStringLiteral("/blocked")));
  ProfileOperations operations(*controller_);

  auto sync = operations.syncProfiles(profilesProvider().value());
  for (const auto& profile : profilesProvider().value())
    EXPECT_EQ(profile.isUpdating, !profile.url.isEmpty()) << profile.id.toStdString() << ": all start at once";
  // A rename of the failing profile made meanwhile survives its failure.
  Profile renamed = stored(QStringLiteral("p2"));
  renamed.label = QStringLiteral("Office 2");
  profilesProvider().setProfile(renamed);
  const QStringList failures = awaitTask(std::move(sync));

  ASSERT_EQ(failures.size(), 1) << failures.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(failures.front().startsWith(QStringLiteral("Office: "))) << failures.front().toStdString();
  EXPECT_TRUE(failures.front().endsWith(QStringLiteral(" \n")));
  const Profile p1 = stored(QStringLiteral("p1"));
  EXPECT_FALSE(p1.isUpdating);
  EXPECT_TRUE(p1.url.startsWith(panel_->base()));
  const Profile p2 = stored(QStringLiteral("p2"));
  EXPECT_FALSE(p2.isUpdating);
  EXPECT_EQ(p2.label, QStringLiteral("Office 2"));
  EXPECT_EQ(p2.url, QStringLiteral("http://old.test/two"));
  EXPECT_EQ(stored(QStringLiteral("p3")).lastUpdateDate, std::nullopt) << "a file profile is never synced";
}

TEST_F(ProfileSyncE2E, SyncAllWithoutASubscriptionGivesOneLinePerProfile) {
  start();
  addProfiles();  // nobody is signed in: no subscription to fetch
  ProfileOperations operations(*controller_);
  const QStringList failures = awaitTask(operations.syncProfiles(profilesProvider().value()));
  EXPECT_EQ(failures.size(), 2);
  for (const auto& name : {QStringLiteral("Home"), QStringLiteral("Office")})
    EXPECT_TRUE(failures.contains(name + QStringLiteral(": 获取订阅URL失败 \n"))) << name.toStdString();
  for (const auto& profile : profilesProvider().value()) EXPECT_FALSE(profile.isUpdating);

  // With only file profiles there is nothing to do.
  EXPECT_TRUE(awaitTask(operations.syncProfiles({stored(QStringLiteral("p3"))})).isEmpty());
}

TEST_F(ProfileSyncE2E, ExportWritesTheFileWhereTheUserSaysAndNeverMakesAMissingOne) {
  start();
  addProfiles();
  ProfileOperations operations(*controller_);
  const QString target = QDir(appPath().homeDirPath()).filePath(QStringLiteral("out/Office"));

  // Cancelled: nothing written, no error.
  EXPECT_EQ(awaitTask(operations.exportProfileFile(stored(QStringLiteral("p2")))), std::nullopt);
  answers->save = target;
  EXPECT_EQ(awaitTask(operations.exportProfileFile(stored(QStringLiteral("p2")))), target);
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray(kProfileYaml));

  // A profile whose file is gone: said so, and no empty file appears.
  Profile orphan = Profile::normal(QStringLiteral("Orphan"));
  orphan.id = QStringLiteral("p9");
  EXPECT_THROW(awaitTask(operations.exportProfileFile(orphan)), ProfileFileError);
  EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p9"))));
  try {
    awaitTask(operations.exportProfileFile(orphan));
  } catch (const ProfileFileError& error) {
    EXPECT_STREQ(error.what(), "The profile's file does not exist");
  }
}

// The edit page's save: only the edited fields reach the profile as stored
// now, and new file content counts only once the kernel accepted it.
TEST_F(ProfileSyncE2E, SavingAnEditKeepsWhatChangedMeanwhileAndStoresNothingTheKernelRefused) {
  start();
  addProfiles();
  ProfileOperations operations(*controller_);
  const Profile original = stored(QStringLiteral("p3"));
  Profile edited = original;
  edited.label = QStringLiteral("Renamed");
  // Meanwhile a proxy is picked in the profile.
  Profile picked = original;
  picked.selectedMap[QStringLiteral("Proxy")] = QStringLiteral("a");
  profilesProvider().setProfile(picked);
  awaitTask(operations.saveEditedProfile(original, edited, std::nullopt));
  EXPECT_EQ(stored(QStringLiteral("p3")).label, QStringLiteral("Renamed"));
  EXPECT_EQ(stored(QStringLiteral("p3")).selectedMap.at(QStringLiteral("Proxy")), QStringLiteral("a"));

  edited.label = QStringLiteral("Refused");
  EXPECT_ANY_THROW(awaitTask(
      operations.saveEditedProfile(original, edited, QByteArray("- a list\n- not a configuration\n"))));
  EXPECT_EQ(stored(QStringLiteral("p3")).label, QStringLiteral("Renamed"));
  QFile file(appPath().getProfilePath(QStringLiteral("p3")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray(kProfileYaml));
  file.close();

  const QByteArray accepted = QByteArray(kProfileYaml) + "# edited\n";
  edited.label = QStringLiteral("Accepted");
  awaitTask(operations.saveEditedProfile(original, edited, accepted));
  EXPECT_EQ(stored(QStringLiteral("p3")).label, QStringLiteral("Accepted"));
  EXPECT_TRUE(stored(QStringLiteral("p3")).lastUpdateDate.has_value());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), accepted);
}

// A profile deleted while the kernel checks its new bytes: the save ends with
// the profile gone, and the file it wrote meanwhile goes again.
TEST_F(ProfileSyncE2E, AProfileDeletedWhileItsSaveIsCheckedLeavesNoFile) {
  start();
  addProfiles();
  ProfileOperations operations(*controller_);
  const QString path = appPath().getProfilePath(QStringLiteral("p3"));
  const Profile original = stored(QStringLiteral("p3"));
  auto save = operations.saveEditedProfile(original, original, QByteArray(kProfileYaml) + "# edited\n");
  ASSERT_FALSE(save.isReady()) << "the save waits for the kernel's check";
  operations.deleteProfile(QStringLiteral("p3"));
  EXPECT_ANY_THROW(awaitTask(std::move(save)));
  EXPECT_TRUE(QTest::qWaitFor([&path] { return !QFileInfo::exists(path); }, 5000)) << "an orphan file came back";
  EXPECT_FALSE(ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p3")).has_value());
}

// A profile deleted while its edit page is open: saving the page says so and
// writes nothing, so no file comes back without a profile.
TEST_F(ProfileSyncE2E, SavingTheEditOfAProfileDeletedMeanwhileSaysSoAndWritesNothing) {
  start();
  addProfiles();
  frameClock().setManual(true);
  globalState().setAppController(controller_.get());
  const QString path = appPath().getProfilePath(QStringLiteral("p3"));
  const QString upload = QDir(appPath().homeDirPath()).filePath(QStringLiteral("upload.yaml"));
  writeFile(upload, QByteArray(kProfileYaml) + "# uploaded\n");
  answers->open = upload;
  {
    Navigator navigator;
    navigator.resize(800, 600);
    auto* view = new EditProfileView(stored(QStringLiteral("p3")));
    navigator.setRoot(view);
    navigator.show();
    const auto settle = [] {
      QCoreApplication::processEvents();
      frameClock().pump(600);
      QCoreApplication::processEvents();
    };
    awaitTask(view->uploadProfileFile());
    ASSERT_TRUE(view->pendingBytes().has_value());

    ProfileOperations(*controller_).deleteProfile(QStringLiteral("p3"));
    ASSERT_TRUE(QTest::qWaitFor([&path] { return !QFileInfo::exists(path); }, 5000));

    runDetached(view->handleConfirm(), QStringLiteral("save"));
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          settle();
          shown.clear();
          for (auto* dialog : navigator.findChildren<CommonDialog*>())
            for (auto* label : dialog->findChildren<QLabel*>()) shown += label->text() + QLatin1Char('\n');
          return shown.contains(QStringLiteral("no longer exists"));
        },
        5000))
        << shown.toStdString();
    // Whatever the page still does, the file stays gone.
    for (int i = 0; i < 5; ++i) settle();
    EXPECT_FALSE(QFileInfo::exists(path)) << "an orphan file came back";
    EXPECT_FALSE(ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p3")).has_value());
  }
  globalState().setAppController(nullptr);
  frameClock().setManual(false);
}

// The profile edit page's editor save on a disk that refuses the kernel check's
// copy: the message names the profile being edited, in the window's language,
// never the client's own check file; the editor keeps the text.
TEST_F(ProfileSyncE2E, TheEditorSaveNamesTheProfileWhenItsCheckCannotRun) {
  start();
  addProfiles();
  globalState().setAppController(controller_.get());
  // The check's folder cannot be made: a file stands where it goes.
  const QString temp = QFileInfo(appPath().validateFilePath()).absolutePath();
  QDir(temp).removeRecursively();
  writeFile(temp, "in the way");
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    dialogs.clear();
    {
      Navigator navigator;
      navigator.resize(800, 600);
      auto* view = new EditProfileView(stored(QStringLiteral("p3")));
      navigator.setRoot(view);
      navigator.show();
      awaitTask(view->handleSaveEdit(view, QString::fromLatin1(kProfileYaml) + QStringLiteral("# edited\n")));
    }
    ASSERT_EQ(dialogs.size(), 1U) << "the failed check was not told";
    const QString told = dialogs.front();
    EXPECT_TRUE(told.contains(QStringLiteral("Local"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("validate"))) << told.toStdString();
    if (language.name != std::string("en")) {
      EXPECT_EQ(language_sight::englishWords(told, {QStringLiteral("Local")}), QStringList()) << told.toStdString();
    }
  }
  QFile::remove(temp);
  globalState().setAppController(nullptr);
}

// The preview of a profile in script mode runs its script before the editor
// opens: the loading indicator shows while it runs.
TEST_F(ProfileSyncE2E, APreviewShowsTheLoadingIndicatorWhileTheScriptRuns) {
  start();
  addProfiles();
  // The script waits for an answer that the test gives when it has looked.
  QTcpServer host;
  ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
  QPointer<QTcpSocket> asked;
  QObject::connect(&host, &QTcpServer::newConnection, &host, [&host, &asked] {
    while (auto* socket = host.nextPendingConnection()) asked = socket;
  });
  const Script script = Script::create(
      QStringLiteral("wait"),
      QStringLiteral("async function main(c) { await fetch('http://127.0.0.1:%1/wait'); return c; }").arg(host.serverPort()));
  const auto savedScripts = scriptsProvider().value();
  scriptsProvider().set({script});
  Profile p3 = stored(QStringLiteral("p3"));
  p3.overwrite.type = OverwriteType::script;
  p3.overwrite.scriptOverwrite.scriptId = script.id;
  profilesProvider().setProfile(p3);
  globalState().setAppController(controller_.get());

  auto item = std::make_unique<ProfileItem>(p3, false, std::function<void(const QString&)>());
  // The start-up's own indicator has gone first.
  ASSERT_TRUE(QTest::qWaitFor([] { return !loadingProvider().value(); }, 10000));
  runDetached(item->preview(), QStringLiteral("preview"));
  ASSERT_TRUE(QTest::qWaitFor([&asked] { return asked && asked->bytesAvailable() > 0; }, 10000));
  EXPECT_TRUE(loadingProvider().value()) << "the script runs: the loading indicator shows";

  asked->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  asked->disconnectFromHost();
  EXPECT_TRUE(QTest::qWaitFor([] { return !loadingProvider().value(); }, 10000)) << "and goes once the script ended";
  globalState().setAppController(nullptr);
  scriptsProvider().set(savedScripts);
}

// Taps on Preview while a preview of the profile is built run its script once
// and open one preview page, also from a card built anew meanwhile.
TEST_F(ProfileSyncE2E, TwoTapsOnPreviewRunTheScriptOnceAndOpenOnePage) {
  start();
  addProfiles();
  QTcpServer host;
  ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
  std::vector<QPointer<QTcpSocket>> asked;
  QObject::connect(&host, &QTcpServer::newConnection, &host, [&host, &asked] {
    while (auto* socket = host.nextPendingConnection()) asked.emplace_back(socket);
  });
  const Script script = Script::create(
      QStringLiteral("wait"),
      QStringLiteral("async function main(c) { await fetch('http://127.0.0.1:%1/wait'); return c; }").arg(host.serverPort()));
  const auto savedScripts = scriptsProvider().value();
  scriptsProvider().set({script});
  Profile p3 = stored(QStringLiteral("p3"));
  p3.overwrite.type = OverwriteType::script;
  p3.overwrite.scriptOverwrite.scriptId = script.id;
  profilesProvider().setProfile(p3);
  globalState().setAppController(controller_.get());
  frameClock().setManual(true);
  const auto settle = [] {
    QCoreApplication::processEvents();
    frameClock().pump(600);
    QCoreApplication::processEvents();
  };
  {
    Navigator navigator;
    navigator.resize(800, 600);
    auto* item = new ProfileItem(p3, false, std::function<void(const QString&)>());
    navigator.setRoot(item);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return !loadingProvider().value(); }, 10000));

    runDetached(item->preview(), QStringLiteral("preview"));
    ASSERT_TRUE(QTest::qWaitFor([&asked] { return !asked.empty() && asked.front() && asked.front()->bytesAvailable() > 0; }, 10000));
    // The second tap, and one on a card built anew for the same profile.
    runDetached(item->preview(), QStringLiteral("preview"));
    ProfileItem rebuilt(p3, false, std::function<void(const QString&)>());
    runDetached(rebuilt.preview(), QStringLiteral("preview"));
    for (int i = 0; i < 5; ++i) settle();

    asked.front()->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    asked.front()->disconnectFromHost();
    const auto pages = [&navigator] {
      int shown = 0;
      for (auto* page : navigator.findChildren<EditorPage*>())
        if (page->isVisible()) ++shown;
      return shown;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          settle();
          return pages() > 0 && !loadingProvider().value();
        },
        10000));
    for (int i = 0; i < 5; ++i) settle();
    EXPECT_EQ(pages(), 1) << "one preview page opens";
    EXPECT_EQ(asked.size(), 1U) << "the script ran more than once";

    // Once that page is closed, Preview works again.
    navigator.pop();
    for (int i = 0; i < 5; ++i) settle();
    EXPECT_EQ(pages(), 0);
    runDetached(item->preview(), QStringLiteral("preview"));
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked.size() == 2 && asked.back(); }, 10000));
    asked.back()->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    asked.back()->disconnectFromHost();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          settle();
          return pages() == 1 && !loadingProvider().value();
        },
        10000));
    navigator.pop();
    for (int i = 0; i < 5; ++i) settle();
  }
  frameClock().setManual(false);
  globalState().setAppController(nullptr);
  scriptsProvider().set(savedScripts);
}

}  // namespace
