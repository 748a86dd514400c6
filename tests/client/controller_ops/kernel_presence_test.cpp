// The kernel lost while the proxy is off (killed, crashed), then each action
// that needs it, signed in with and without a stored profile: the action has
// the kernel brought up first, nothing the user changed is dropped or put
// back, no text speaks of a kernel (or a configuration it keeps) that is not
// there, and the next press of the power button reaches 已连接 with the system
// proxy set.

#include <algorithm>
#include <csignal>

#include "account/api/subscription_service.h"
#include "account/auth/account_mark.h"
#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "controller/clear_data.h"
#include "controller/logout.h"
#include "controller/service_entry.h"
#include "controller_ops/account_fixture.h"
#include "l10n/app_localizations.h"
#include "state/message_queue.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPresenceGuardMs = 60000;

enum class Need { liveSetting, hostsEdit, ruleEdit, importCheck, powerButton, trayStart, logout, clearData, headless };

struct LostKernelCase {
  const char* name;
  Need need;
  // Signed in with the account's subscription stored as profile p1, or with
  // no profile at all (as after a logout, or at a first sign-in).
  bool storedProfile;
};

void PrintTo(const LostKernelCase& c, std::ostream* os) { *os << c.name; }

class KernelLostWhileOff : public AccountUpdateE2E, public ::testing::WithParamInterface<LostKernelCase> {
 protected:
  void SetUp() override {
    AccountUpdateE2E::SetUp();
    if (IsSkipped()) return;
    Config config = settings();
    config.appSetting.autoRun = false;
    if (GetParam().storedProfile) {
      // The account's subscription, as an earlier import stored it.
      config.profiles.front().url = panel_->base() + QStringLiteral("/sub");
      config.profiles.front().owner = AccountMark::forEmail(QStringLiteral("demo@lumvik.test"));
    } else {
      config.profiles.clear();
      config.currentProfileId.reset();
    }
    replaceSettings(config);
    configure = [](AppControllerOptions& options) { options.accountWindow = true; };
    globalState().setMessageQueue(&queue_);
    cells::listen(&noticeOwner_, queue_.shownMessages(),
                  [this](const std::vector<CommonMessage>&, const std::vector<CommonMessage>& shown) {
                    for (const auto& message : shown) told_.push_back(message.text);
                  });
  }
  void TearDown() override {
    home_.reset();
    if (controller_ && controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));
    globalState().setAppController(nullptr);
    globalState().setMessageQueue(nullptr);
    AccountUpdateE2E::TearDown();
  }

  void killKernel() { OpsE2E::killKernel(kPresenceGuardMs); }

  // The debounced steps a change asked for run, and whatever they began ends.
  void settle() {
    for (int i = 0; i < 4; ++i) advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, kPresenceGuardMs));
    for (int i = 0; i < 2; ++i) advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, kPresenceGuardMs));
  }

  // The account home, on the panel, the subscription service and this controller.
  AccelHomeView* showHome() {
    home_ = std::make_unique<AccelHomeView>(AccelHomeSteps::defaults());
    home_->resize(800, 760);
    home_->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !home_->model()->loading(); }, kPresenceGuardMs));
    return home_.get();
  }

  // The notices told since `from` that are not in `allowed`.
  [[nodiscard]] QStringList toldBeyond(std::size_t from, const QStringList& allowed) const {
    QStringList beyond;
    for (std::size_t i = from; i < told_.size(); ++i)
      if (!allowed.contains(told_[i])) beyond << told_[i];
    return beyond;
  }

  // IPv6 as the kernel runs it: config.yaml's, or the live update it took since.
  [[nodiscard]] bool kernelIpv6() const {
    const auto update = recorder_->lastTaken(ActionMethod::updateConfig);
    const auto setup = recorder_->lastTaken(ActionMethod::setupConfig);
    if (update && (!setup || update->first > setup->first)) return requestRecord(update->second).at("ipv6").get<bool>();
    return configYaml()["ipv6"].as<bool>();
  }

  [[nodiscard]] static QString addedRule() { return QStringLiteral("DOMAIN,kept.test,DIRECT"); }

  MessageQueue queue_{eventLoopTimers()};
  std::vector<QString> told_;
  QObject noticeOwner_;
  std::unique_ptr<AccelHomeView> home_;
};

TEST_P(KernelLostWhileOff, TheNeedBringsItUpKeepsEveryChangeAndTheNextConnectWorks) {
  const LostKernelCase& c = GetParam();
  const auto& l10n = AppLocalizations::current();
  start();
  globalState().setAppController(controller_.get());
  logIn();
  ASSERT_EQ(controller_->runState(), ProxyRunState::stopped);
  if (c.need == Need::hostsEdit && c.storedProfile) {
    // Started and stopped once, as the user did before the kernel went.
    awaitTask(controller_->updateStatus(true));
    ASSERT_EQ(controller_->runState(), ProxyRunState::running);
    awaitTask(controller_->updateStatus(false));
    ASSERT_EQ(controller_->runState(), ProxyRunState::stopped);
  }
  for (auto tag : kOpsTags) debouncer().cancel(tag);
  killKernel();
  const std::size_t sinceLoss = told_.size();
  // What may be said meanwhile: that the kernel stopped (it did).
  const QStringList allowed{l10n.proxyStateKernelStopped()};

  switch (c.need) {
    case Need::liveSetting:
      patchKarvoConfigProvider().update([](KarvoConfig patch) {
        patch.ipv6 = true;
        return patch;
      });
      settle();
      EXPECT_TRUE(patchKarvoConfigProvider().value().ipv6) << "the live setting was put back";
      break;
    case Need::hostsEdit:
      // IPv6 on, a Hosts entry added, IPv6 off: each change as the user made it.
      patchKarvoConfigProvider().update([](KarvoConfig patch) {
        patch.ipv6 = true;
        return patch;
      });
      settle();
      patchKarvoConfigProvider().update([](KarvoConfig patch) {
        patch.hosts.set(QStringLiteral("kept.test"), QStringLiteral("10.0.0.7"));
        return patch;
      });
      settle();
      EXPECT_TRUE(QTest::qWaitFor([] { return globalState().appState.coreStatus == CoreStatus::connected; },
                                  kPresenceGuardMs))
          << "the set-up brought no kernel up";
      patchKarvoConfigProvider().update([](KarvoConfig patch) {
        patch.ipv6 = false;
        return patch;
      });
      settle();
      EXPECT_TRUE(patchKarvoConfigProvider().value().hosts.contains(QStringLiteral("kept.test")))
          << "the Hosts entry was dropped";
      EXPECT_FALSE(patchKarvoConfigProvider().value().ipv6) << "IPv6 was put back";
      break;
    case Need::ruleEdit: {
      Profile p1 = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
      p1.overwrite.standardOverwrite.addedRules.push_back(Rule::fromValue(addedRule()));
      profilesProvider().setProfile(p1);
      settle();
      EXPECT_TRUE(QTest::qWaitFor([] { return globalState().appState.coreStatus == CoreStatus::connected; },
                                  kPresenceGuardMs))
          << "the set-up brought no kernel up";
      const auto stored = ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(stored->overwrite.standardOverwrite.addedRules.size(), 3U) << "the rule was dropped";
      break;
    }
    case Need::importCheck:
      EXPECT_TRUE(awaitTask(SubscriptionService::instance().autoImportSubscription()))
          << "the import found no kernel to check the subscription";
      EXPECT_TRUE(std::any_of(profilesProvider().value().begin(), profilesProvider().value().end(),
                              [](const Profile& p) { return !p.url.isEmpty(); }));
      settle();
      break;
    case Need::powerButton:
      // The press itself follows below, as for every need.
      break;
    case Need::trayStart:
      controller_->updateStart();
      ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->runState() != ProxyRunState::starting; },
                                  kPresenceGuardMs));
      // With nothing stored, the Start imports the account's subscription first and runs on it.
      EXPECT_EQ(controller_->runState(), ProxyRunState::running);
      break;
    case Need::logout: {
      LogoutOperation logout(*controller_, {});
      awaitTask(logout.handleFullLogout());
      awaitTask(AuthService::logout());
      settle();
      logIn();
      break;
    }
    case Need::clearData:
      awaitTask(clearAllData(*controller_));
      settle();
      EXPECT_EQ(globalState().config.patchKarvoConfig, Config::freshInstall().patchKarvoConfig)
          << "the former kernel settings were put back over the cleared ones";
      EXPECT_TRUE(controller_->kernelSetUp()) << "no kernel took the cleared settings";
      logIn();
      break;
    case Need::headless:
      EXPECT_TRUE(awaitTask(runServiceEntry(*controller_, {}, {})));
      break;
  }
  for (const QString& text : toldBeyond(sinceLoss, allowed)) ADD_FAILURE() << "told: " << text.toStdString();
  // Once a kernel runs again, nothing says that none does.
  if (globalState().appState.coreStatus == CoreStatus::connected) {
    for (const auto& shown : queue_.shownMessages().value())
      EXPECT_NE(shown.text, l10n.proxyStateKernelStopped()) << "still told after the kernel came back";
  }

  // The next connect, from the home's power button.
  AccelHomeView* home = showHome();
  if (controller_->runState() != ProxyRunState::running) {
    ASSERT_TRUE(home->model()->hasValidPlan());
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->powerButton()->running(); }, kPresenceGuardMs))
      << "the power button did not connect";
  EXPECT_EQ(home->powerButton()->title(), QStringLiteral("已连接"));
  EXPECT_EQ(systemProxy, patchKarvoConfigProvider().value().mixedPort);
  for (const QString& text : toldBeyond(sinceLoss, allowed)) ADD_FAILURE() << "told: " << text.toStdString();

  // What was changed while no kernel ran is what the kernel runs now.
  const YAML::Node yaml = configYaml();
  switch (c.need) {
    case Need::liveSetting:
      EXPECT_TRUE(kernelIpv6());
      break;
    case Need::hostsEdit:
      EXPECT_EQ(yaml["hosts"]["kept.test"].as<std::string>(), "10.0.0.7");
      EXPECT_FALSE(kernelIpv6());
      break;
    case Need::ruleEdit: {
      bool found = false;
      for (const auto& rule : yaml["rules"]) found = found || rule.as<std::string>() == addedRule().toStdString();
      EXPECT_TRUE(found) << "the added rule is not in config.yaml";
      break;
    }
    default:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Needs, KernelLostWhileOff,
    ::testing::Values(LostKernelCase{"LiveSetting", Need::liveSetting, true},
                      LostKernelCase{"LiveSettingNoProfile", Need::liveSetting, false},
                      LostKernelCase{"HostsEdit", Need::hostsEdit, true},
                      LostKernelCase{"HostsEditNoProfile", Need::hostsEdit, false},
                      LostKernelCase{"RuleEdit", Need::ruleEdit, true},
                      LostKernelCase{"ImportCheck", Need::importCheck, true},
                      LostKernelCase{"ImportCheckNoProfile", Need::importCheck, false},
                      LostKernelCase{"PowerButton", Need::powerButton, true},
                      LostKernelCase{"PowerButtonNoProfile", Need::powerButton, false},
                      LostKernelCase{"TrayStart", Need::trayStart, true},
                      LostKernelCase{"TrayStartNoProfile", Need::trayStart, false},
                      LostKernelCase{"Logout", Need::logout, true},
                      LostKernelCase{"LogoutNoProfile", Need::logout, false},
                      LostKernelCase{"ClearData", Need::clearData, true},
                      LostKernelCase{"ClearDataNoProfile", Need::clearData, false},
                      LostKernelCase{"Headless", Need::headless, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
