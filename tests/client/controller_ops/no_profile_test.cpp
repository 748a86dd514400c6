/*
 * Checks that the groups of an earlier profile stay away once no profile is current, both after a
 * plain apply and after a logout followed by a reapply. The kernel is asked for its groups
 * directly, because an empty list in the app state alone would not show what the kernel still
 * holds. Each test starts with a profile applied, so there is something to lose.
 */
#include "controller/logout.h"
#include "controller_ops/ops_fixture.h"

namespace {

// The kernel's own groups and their member names.
std::map<QString, QStringList> kernelGroups(CoreController& core) {
  const auto groups = awaitTask(core.getProxiesGroups(QString(), {}, {}, ProxiesSortType::none));
  std::map<QString, QStringList> named;
  for (const auto& group : groups) {
    QStringList members;
    for (const auto& proxy : group.all) members << proxy.name;
    named[group.name] = members;
  }
  return named;
}

// Only the built-in entries are left in the kernel, and no group shows.
void expectNoProfileGroups(CoreController& core) {
  EXPECT_TRUE(globalState().appState.groups.empty());
  const auto groups = kernelGroups(core);
  EXPECT_EQ(groups.count(QStringLiteral("Proxy")), 0U);
  // The kernel may go on listing groups of its own, so the map need not be empty; only names that
  // came from the profile must be gone.
  for (const auto& [name, members] : groups) {
    EXPECT_FALSE(members.contains(QStringLiteral("a"))) << name.toStdString();
    EXPECT_FALSE(members.contains(QStringLiteral("Proxy"))) << name.toStdString();
  }
}

TEST_F(OpsE2E, ApplyingWithoutAProfileLeavesNoGroupOfTheOldOne) {
  start();
  // Without these two checks the later absence of the group would prove nothing.
  ASSERT_EQ(kernelGroups(*core_).count(QStringLiteral("Proxy")), 1U);
  ASSERT_FALSE(globalState().appState.groups.empty());
  currentProfileIdProvider().set(std::nullopt);
  awaitTask(controller_->applyProfile(true));
  expectNoProfileGroups(*core_);
  // A later reload of the groups alone brings nothing back either.
  awaitTask(controller_->updateGroups());
  EXPECT_TRUE(globalState().appState.groups.empty());
  EXPECT_TRUE(configYaml().IsMap());
  EXPECT_EQ(configYaml().size(), 0U);
}

TEST_F(OpsE2E, AfterALogoutAReapplyBringsNoOldGroupsBack) {
  start();
  LogoutOperation logout(*controller_, {});
  awaitTask(logout.handleFullLogout());
  awaitTask(controller_->applyProfile(true));
  expectNoProfileGroups(*core_);
  awaitTask(controller_->updateStatus(true));
  // The status update can leave an apply running, and the groups are only worth checking once that
  // has ended.
  ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 5000));
  expectNoProfileGroups(*core_);
}

}  // namespace
