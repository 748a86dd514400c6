/*
 * Runs subscription refreshes from request to stored result and checks the profile list, the files
 * and the debounced steps they leave. Each test starts the client, logs in and only then gives p1
 * an old address, so a panel address afterwards shows that the refresh stored it. The providers
 * and the debouncer are global, so whatever start and login left there is still present when the
 * refresh begins, unless the test clears it.
 */
#include "account/api/subscription_service.h"
#include "controller/logout.h"
#include "controller/profile_operations.h"
#include "controller_ops/account_fixture.h"

namespace {

using namespace std::chrono_literals;

// A missing file reads as empty bytes, just like an empty one, so checks that a file is gone use
// QFileInfo::exists.
QByteArray fileOf(const QString& id) {
  QFile file(appPath().getProfilePath(id));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(AccountUpdateE2E, TheCurrentProfileTakesTheAccountsSubscriptionAndIsAppliedAgain) {
  start();
  logIn();
  Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  p1.url = QStringLiteral("http://old.test/sub");
  profilesProvider().setProfile(p1);
  const QString providers = appPath().getProvidersDirPath(QStringLiteral("p1"));
  // The directory must exist before the refresh, or the check that it is gone would pass with
  // nothing removed.
  ASSERT_TRUE(QDir().mkpath(providers + QStringLiteral("/proxies")));
  // Steps queued by start, login or the edit of p1 are dropped here, so the applyProfile found
  // pending below comes from the refresh.
  for (auto tag : kOpsTags) debouncer().cancel(tag);

  ProfileOperations profiles(*controller_);
  awaitTask(profiles.updateProfileWithLatestUrl(p1));

  ASSERT_EQ(profilesProvider().value().size(), 1U);
  const Profile stored = profilesProvider().value().front();
  EXPECT_EQ(stored.id, QStringLiteral("p1"));
  EXPECT_EQ(stored.label, QStringLiteral("Home")) << "the user's name stays";
  EXPECT_EQ(stored.selectedMap, p1.selectedMap);
  EXPECT_TRUE(stored.url.startsWith(panel_->base())) << stored.url.toStdString();
  ASSERT_TRUE(stored.subscriptionInfo.has_value());
  // 100 * 2^30 is 107374182400, too large for a 32-bit int, hence the LL.
  EXPECT_EQ(stored.subscriptionInfo->total, 100LL << 30);
  EXPECT_TRUE(stored.lastUpdateDate.has_value());
  EXPECT_TRUE(fileOf(QStringLiteral("p1")).contains("节点选择"));
  EXPECT_FALSE(QFileInfo::exists(providers)) << "the old provider files go through the kernel";

  // The quiet re-apply after the debounce loads the new groups into the kernel.
  ASSERT_TRUE(debouncer().isPending(FunctionTag::applyProfile));
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        for (const auto& group : globalState().appState.groups)
          if (group.name == QStringLiteral("节点选择")) return true;
        return false;
      },
      10000));
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
}

TEST_F(AccountUpdateE2E, ARefreshThatEndsAfterTheFullLogoutWritesNothing) {
  start();
  logIn();
  Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  p1.url = QStringLiteral("http://old.test/sub");
  profilesProvider().setProfile(p1);
  for (auto tag : kOpsTags) debouncer().cancel(tag);

  // The full logout runs while the refreshed file is being written.
  CoreController* core = core_.get();
  AppController* controller = controller_.get();
  bool loggedOut = false;
  ProfileExtension::setValidator([core, controller, &loggedOut](QByteArray bytes) -> QCoro::Task<QString> {
    if (!loggedOut) {
      // Set before the logout is awaited, so a validation that begins while the logout is
      // suspended does not start a second one.
      loggedOut = true;
      LogoutOperation logout(*controller, {});
      co_await logout.handleFullLogout();
    }
    // The check's answer still goes back to the refresh, which has to notice by itself that its
    // profile is gone.
    auto check = core->validateConfigFormBytes(std::move(bytes));
    co_return co_await std::move(check);
  });
  ProfileOperations profiles(*controller_);
  awaitTask(profiles.updateProfileWithLatestUrl(p1));

  EXPECT_TRUE(loggedOut);
  EXPECT_TRUE(profilesProvider().value().empty());
  EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p1"))));
  EXPECT_FALSE(debouncer().isPending(FunctionTag::applyProfile));
  EXPECT_FALSE(QFileInfo::exists(appPath().configFilePath()));

  // Logged out before the refresh writes: nothing is written either.
  awaitTask(profiles.updateProfileWithLatestUrl(p1));
  // p1 is the test's own copy and keeps its id and address after the list was emptied; storing a
  // result without looking the profile up first would bring it back.
  EXPECT_TRUE(profilesProvider().value().empty());
  EXPECT_FALSE(QFileInfo::exists(appPath().getProfilePath(QStringLiteral("p1"))));
}

TEST_F(AccountUpdateE2E, TheForcedRefreshUpdatesTheFirstProfileWithAnAddressNeverAFileProfile) {
  start();
  logIn();
  // A file profile first in the list, then the subscription's profile.
  Profile local = Profile::normal(QStringLiteral("Local"));
  local.id = QStringLiteral("local");
  QFile file(appPath().getProfilePath(local.id));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kProfileYaml);
  file.close();
  Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  p1.url = QStringLiteral("http://old.test/sub");
  // The whole list is replaced to put the file profile first, where a refresh that simply took the
  // first entry would hit it.
  profilesProvider().set({local, p1});

  ASSERT_TRUE(awaitTask(SubscriptionService::instance().forceRefreshAndReplaceSubscription()));
  const auto list = profilesProvider().value();
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].id, QStringLiteral("local"));
  EXPECT_TRUE(list[0].url.isEmpty());
  EXPECT_EQ(fileOf(QStringLiteral("local")), QByteArray(kProfileYaml));
  EXPECT_TRUE(list[1].url.startsWith(panel_->base()));
  EXPECT_TRUE(fileOf(QStringLiteral("p1")).contains("节点选择"));

  // The profile operation on the file profile has no address to fetch: it fails and changes
  // nothing.
  ProfileOperations profiles(*controller_);
  EXPECT_ANY_THROW(awaitTask(profiles.updateProfileWithLatestUrl(list[0])));
  EXPECT_EQ(fileOf(QStringLiteral("local")), QByteArray(kProfileYaml));
  EXPECT_EQ(profilesProvider().value(), list);
}

}  // namespace
