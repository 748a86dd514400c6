#include "controller_ops/account_fixture.h"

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

}  // namespace
