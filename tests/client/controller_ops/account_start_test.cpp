// A start from anywhere but the home's power button (the tray's Start, a hot
// key, a notice's Start, auto-run at start-up), signed in with no subscription
// of the account's stored (none at all, or another account's): the start
// imports the account's subscription first, as the power button does, and
// runs on it; a failed import starts nothing, clears the system proxy and
// tells the import's reason (never "No profile"), and a later start works once
// the panel answers again. A start that comes while an import runs joins it.

#include <QTest>
#include <algorithm>
#include <csignal>

#include "account/api/subscription_service.h"
#include "account/auth/account_mark.h"
#include "app/application.h"
#include "base/outside_text.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "controller_ops/account_fixture.h"
#include "fake_http_server.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "manager/tray_manager.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"

namespace {

constexpr int kAccountStartGuardMs = 60000;
// Where the stand-in panel serves the account's subscription.
constexpr auto kSubscriptionDownload = "/api/v1/client/subscribe";

enum class StartEntry { tray, hotKey, noticeStart, autoRun };
enum class StoredBefore { nothing, anotherAccount };

struct AccountStartCase {
  const char* name;
  StartEntry entry;
  StoredBefore stored;
};

void PrintTo(const AccountStartCase& c, std::ostream* os) { *os << c.name; }

QString demoMark() { return AccountMark::forEmail(QStringLiteral("demo@lumvik.test")); }

// The start of what a failed import of the account's subscription tells.
QString importFailedOpening() {
  return AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) +
         AppLocalizations::messageForKey(QStringLiteral("proxyStartNoSubscription"));
}

QString noProfileText() {
  return message_text::ended(AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) +
                             AppLocalizations::current().nullProfileDesc());
}

class AccountStart : public AccountUpdateE2E {
 protected:
  void SetUp() override {
    AccountUpdateE2E::SetUp();
    if (IsSkipped()) return;
    configure = [](AppControllerOptions& options) { options.accountWindow = true; };
    globalState().setMessageQueue(&queue_);
    cells::listen(&noticeOwner_, queue_.shownMessages(),
                  [this](const std::vector<CommonMessage>&, const std::vector<CommonMessage>& shown) {
                    for (const auto& message : shown) told_.push_back(message.text);
                  });
    cells::listen(&noticeOwner_, proxyRunStateProvider(),
                  [this](ProxyRunState, ProxyRunState now) { states_.push_back(now); });
  }
  void TearDown() override {
    if (recorder_) recorder_->release();
    if (controller_ && controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));
    globalState().setAppController(nullptr);
    globalState().setMessageQueue(nullptr);
    AccountUpdateE2E::TearDown();
  }

  // The settings before the start: nothing stored (as after a logout or a
  // first sign-in whose import failed), or only another account's subscription.
  void storeBefore(StoredBefore stored, bool autoRun) {
    Config config = settings();
    config.appSetting.autoRun = autoRun;
    if (stored == StoredBefore::nothing) {
      config.profiles.clear();
      config.currentProfileId.reset();
    } else {
      config.profiles.front().url = panel_->base() + QString::fromLatin1(kSubscriptionDownload);
      config.profiles.front().owner = AccountMark::forEmail(QStringLiteral("other@lumvik.test"));
    }
    replaceSettings(config);
  }

  // Signed in, the kernel up, the proxy off; with auto-run the start-up's own
  // start is the entry, and this returns once it ended.
  void signedInWithKernel(bool autoRun) {
    makeOpsController();
    globalState().setAppController(controller_.get());
    logIn();
    forgetPanelRequests();
    awaitTask(controller_->init());
    ASSERT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
    if (!autoRun) {
      ASSERT_EQ(controller_->runState(), ProxyRunState::stopped);
    }
  }

  // The start, as the entry begins it.
  void pressStart(StartEntry entry) {
    switch (entry) {
      case StartEntry::tray: {
        const auto items = TrayMenu::build(cells::read(trayStateProvider()), Application::trayActions(*controller_));
        const auto start = std::find_if(items.begin(), items.end(), [](const TrayMenuItem& item) {
          return item.label == AppLocalizations::current().start();
        });
        ASSERT_NE(start, items.end()) << "the tray offers no Start";
        start->action();
        break;
      }
      case StartEntry::hotKey:
        Application::runHotAction(*controller_, HotAction::start);
        break;
      case StartEntry::noticeStart: {
        // The kernel lost while the proxy is off: its notice offers Start.
        const qint64 pid = bridge_->service->kernelProcessId();
        ASSERT_GT(pid, 0);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.coreStatus == CoreStatus::disconnected; },
                                    kAccountStartGuardMs));
        ASSERT_TRUE(QTest::qWaitFor([this] { return offeredStart().has_value(); }, kAccountStartGuardMs))
            << "the lost kernel's notice offers no Start";
        (*offeredStart())();
        break;
      }
      case StartEntry::autoRun:
        // The start-up ran it already.
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->runState() != ProxyRunState::starting; },
                                kAccountStartGuardMs));
  }

  // The action of the shown notice that offers Start.
  std::optional<std::function<void()>> offeredStart() {
    notices_.advance(CommonMessage::kDefaultDuration);
    for (const auto& shown : queue_.shownMessages().get())
      if (shown.actionState && shown.actionState->label == AppLocalizations::current().start())
        return shown.actionState->action;
    return std::nullopt;
  }

  // The notice about the proxy shown now, if any (brief ones go by first).
  std::optional<CommonMessage> notice() {
    notices_.advance(CommonMessage::kDefaultDuration);
    const auto& shown = queue_.shownMessages().get();
    if (shown.empty()) return std::nullopt;
    return shown.back();
  }

  // Running on the account's own subscription, as the user sees it: the
  // state, the system proxy on the profile's port, the kernel listening and
  // running the subscription's groups.
  void expectRunsOnTheAccountsSubscription() {
    ASSERT_EQ(controller_->runState(), ProxyRunState::running)
        << "told: " << told_.size() << (told_.empty() ? "" : " " + told_.back().toStdString());
    EXPECT_EQ(systemProxy, patchKarvoConfigProvider().value().mixedPort);
    EXPECT_GE(recorder_->count(ActionMethod::startListener), 1);
    const auto current = cells::read(currentProfileProvider());
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->owner, demoMark());
    EXPECT_TRUE(current->url.startsWith(panel_->base())) << current->url.toStdString();
    const auto& groups = globalState().appState.groups;
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                            [](const Group& group) { return group.name == QStringLiteral("节点选择"); }))
        << "the kernel does not run the account's subscription";
  }

  void expectNeverToldNoProfile() const {
    EXPECT_EQ(std::count(told_.begin(), told_.end(), noProfileText()), 0) << "\"No profile\" was said";
  }

  // The panel's subscription download answers 500 from now on (or its own
  // answer again).
  void downloadFails(bool fails) {
    Json answer{{"path", kSubscriptionDownload}};
    if (fails) {
      answer["status"] = 500;
      answer["contentType"] = "text/plain";
      answer["body"] = "the subscription store is down";
    }
    ASSERT_TRUE(awaitTask(ApiClient::instance().post(QStringLiteral("/_standin/answers"), answer)).success);
  }

  void forgetPanelRequests() {
    awaitTask(ApiClient::instance().get(QStringLiteral("/_standin/requests"), {{QStringLiteral("clear"), QStringLiteral("1")}}));
  }
  // How many requests the panel received at `path` since they were last forgotten.
  static int panelRequests(const std::string& path) {
    const auto all = awaitTask(ApiClient::instance().get(QStringLiteral("/_standin/requests")));
    if (!all.data.is_array()) return -1;
    return static_cast<int>(std::count_if(all.data.begin(), all.data.end(), [&path](const Json& request) {
      return request.value("path", std::string()) == path;
    }));
  }

  ManualTimers notices_;
  MessageQueue queue_{notices_};
  std::vector<QString> told_;
  std::vector<ProxyRunState> states_;
  QObject noticeOwner_;
};

class AccountStartEntries : public AccountStart, public ::testing::WithParamInterface<AccountStartCase> {};

TEST_P(AccountStartEntries, ImportsTheAccountsSubscriptionFirstAndRuns) {
  const AccountStartCase& c = GetParam();
  const bool autoRun = c.entry == StartEntry::autoRun;
  storeBefore(c.stored, autoRun);
  signedInWithKernel(autoRun);
  pressStart(c.entry);

  expectRunsOnTheAccountsSubscription();
  expectNeverToldNoProfile();
  // One import: the account's subscription asked for once.
  EXPECT_EQ(panelRequests("/user/getSubscribe"), 1);
}

TEST_P(AccountStartEntries, AFailedImportStartsNothingTellsWhyAndALaterStartWorks) {
  const AccountStartCase& c = GetParam();
  const bool autoRun = c.entry == StartEntry::autoRun;
  storeBefore(c.stored, autoRun);
  downloadFails(true);
  signedInWithKernel(autoRun);
  pressStart(c.entry);

  // Stopped, never running, the system proxy off, no listener asked for.
  EXPECT_EQ(controller_->runState(), ProxyRunState::stopped);
  EXPECT_EQ(std::count(states_.begin(), states_.end(), ProxyRunState::running), 0);
  EXPECT_FALSE(systemProxy.has_value());
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_EQ(recorder_->count(ActionMethod::startListener), 0);
  // Another account's subscription stays that account's, unused.
  if (c.stored == StoredBefore::anotherAccount) {
    const auto current = cells::read(currentProfileProvider());
    ASSERT_TRUE(current.has_value());
    EXPECT_NE(current->owner, demoMark());
  }

  // The reason, in the user's language, with the download's own words, and Start.
  const auto shown = notice();
  ASSERT_TRUE(shown.has_value()) << "nothing told";
  EXPECT_TRUE(shown->text.startsWith(importFailedOpening())) << shown->text.toStdString();
  EXPECT_TRUE(shown->text.contains(QStringLiteral("500"))) << shown->text.toStdString();
  expectNeverToldNoProfile();
  ASSERT_TRUE(shown->actionState.has_value());
  EXPECT_EQ(shown->actionState->label, AppLocalizations::current().start());

  // The panel answers again: the notice's Start imports and connects.
  downloadFails(false);
  shown->actionState->action();
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->runState() == ProxyRunState::running; },
                              kAccountStartGuardMs))
      << "the later start did not connect";
  expectRunsOnTheAccountsSubscription();
  EXPECT_FALSE(notice().has_value()) << "the failure is still told over a running proxy";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AccountStartEntries,
    ::testing::Values(AccountStartCase{"TrayNothingStored", StartEntry::tray, StoredBefore::nothing},
                      AccountStartCase{"TrayAnotherAccounts", StartEntry::tray, StoredBefore::anotherAccount},
                      AccountStartCase{"HotKeyNothingStored", StartEntry::hotKey, StoredBefore::nothing},
                      AccountStartCase{"HotKeyAnotherAccounts", StartEntry::hotKey, StoredBefore::anotherAccount},
                      AccountStartCase{"NoticeStartNothingStored", StartEntry::noticeStart, StoredBefore::nothing},
                      AccountStartCase{"NoticeStartAnotherAccounts", StartEntry::noticeStart,
                                       StoredBefore::anotherAccount},
                      AccountStartCase{"AutoRunNothingStored", StartEntry::autoRun, StoredBefore::nothing},
                      AccountStartCase{"AutoRunAnotherAccounts", StartEntry::autoRun, StoredBefore::anotherAccount}),
    [](const auto& info) { return std::string(info.param.name); });

// A profile the user added from an address (a link's "Add profile", or one an
// older version stored: no account's mark), current, its file gone: the
// start-up downloads it again from its address, has the kernel check it and
// stores it, signed in or not; the kernel runs its groups and nothing says
// the settings wait for a later start. Signed in, the tray offers its groups
// and a start connects on it: no import of the account's takes its place.
class UserAddedProfile : public AccountStart, public ::testing::WithParamInterface<bool> {};

TEST_P(UserAddedProfile, IsDownloadedWhenItsFileIsGoneAndRuns) {
  const bool signedIn = GetParam();
  fake::HttpServer host([](const fake::Request&) { return fake::Response{.body = kProfileYaml}; });
  const QString address = host.url(QStringLiteral("/mine?token=own")).toString();
  Config config = settings();
  config.appSetting.autoRun = false;
  config.profiles.front().url = address;
  replaceSettings(config);
  ASSERT_TRUE(QFile::remove(appPath().getProfilePath(QStringLiteral("p1"))));

  makeOpsController();
  globalState().setAppController(controller_.get());
  if (signedIn) logIn();
  awaitTask(controller_->init());
  ASSERT_EQ(globalState().appState.coreStatus, CoreStatus::connected);

  EXPECT_FALSE(host.requests().empty()) << "the missing file was not downloaded";
  QFile file(appPath().getProfilePath(QStringLiteral("p1")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no file stored";
  EXPECT_EQ(file.readAll(), QByteArray(kProfileYaml));
  const auto& groups = globalState().appState.groups;
  EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const Group& g) { return g.name == QStringLiteral("Proxy"); }))
      << "the kernel does not run the profile";
  EXPECT_FALSE(notice().has_value()) << notice()->text.toStdString();
  if (!signedIn) return;

  pressStart(StartEntry::tray);
  EXPECT_EQ(controller_->runState(), ProxyRunState::running)
      << (told_.empty() ? std::string() : told_.back().toStdString());
  EXPECT_EQ(systemProxy, patchKarvoConfigProvider().value().mixedPort);
  const auto current = cells::read(currentProfileProvider());
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->url, address) << "an import took the user's profile";
  EXPECT_EQ(panelRequests("/user/getSubscribe"), 0);
  const auto items = TrayMenu::build(cells::read(trayStateProvider()), Application::trayActions(*controller_));
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const TrayMenuItem& item) { return item.label == QStringLiteral("Proxy"); }))
      << "the tray does not offer the profile's groups";
}

INSTANTIATE_TEST_SUITE_P(Sessions, UserAddedProfile, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "SignedIn" : "SignedOut"); });

// An import under way (the home's refresh, a payment's import) when the tray's
// Start comes: the start waits for it and takes its subscription; the panel
// is asked once.
TEST_F(AccountStart, AStartJoinsTheImportUnderWay) {
  storeBefore(StoredBefore::nothing, false);
  signedInWithKernel(false);
  capturePrint();
  // The import stops at the kernel's check of what it downloaded.
  recorder_->hold(ActionMethod::validateConfig);
  const int checksBefore = recorder_->count(ActionMethod::validateConfig);
  bool imported = false;
  runDetached(
      [](bool& done) -> QCoro::Task<> {
        done = co_await SubscriptionService::instance().forceRefreshAndReplaceSubscription();
      }(imported),
      QStringLiteral("the import under way"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::validateConfig) > checksBefore; },
                              kAccountStartGuardMs));

  controller_->updateStart();
  ASSERT_TRUE(QTest::qWaitFor([this] { return printedLine(QStringLiteral("the start imports the account's subscription")); },
                              kAccountStartGuardMs));
  EXPECT_EQ(controller_->runState(), ProxyRunState::starting);
  recorder_->release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->runState() != ProxyRunState::starting; },
                              kAccountStartGuardMs));

  EXPECT_TRUE(imported);
  expectRunsOnTheAccountsSubscription();
  EXPECT_EQ(panelRequests("/user/getSubscribe"), 1) << "the start ran an import of its own";
  EXPECT_EQ(profilesProvider().value().size(), 1U);
}

// A session that ends while the start imports: nothing starts and nothing
// more is said (the sign-in page tells why it shows).
TEST_F(AccountStart, ASessionThatEndsDuringTheImportStartsNothingAndSaysNothing) {
  storeBefore(StoredBefore::nothing, false);
  signedInWithKernel(false);
  capturePrint();
  recorder_->hold(ActionMethod::validateConfig);
  const int checksBefore = recorder_->count(ActionMethod::validateConfig);
  const std::size_t toldBefore = told_.size();
  controller_->updateStart();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::validateConfig) > checksBefore; },
                              kAccountStartGuardMs));
  awaitTask(AuthService::logout());
  recorder_->release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->runState() == ProxyRunState::stopped; },
                              kAccountStartGuardMs));
  ASSERT_TRUE(QTest::qWaitFor([] { return !SubscriptionService::instance().isImporting(); }, kAccountStartGuardMs));

  EXPECT_EQ(std::count(states_.begin(), states_.end(), ProxyRunState::running), 0);
  EXPECT_FALSE(systemProxy.has_value());
  EXPECT_EQ(recorder_->count(ActionMethod::startListener), 0);
  EXPECT_TRUE(profilesProvider().value().empty()) << "the ended session's subscription was stored";
  for (std::size_t i = toldBefore; i < told_.size(); ++i) ADD_FAILURE() << "told: " << told_[i].toStdString();
}

// The import's reason is an outside text: the notice quotes it cut to a
// readable length; the log keeps it whole.
TEST(AccountStartReason, AnImportsLongReasonIsCutAndNeverNoProfile) {
  const QString words = QString(QStringLiteral("the panel went on and on ")).repeated(100);
  const StartFailure failure{StartStep::subscription, words};
  const QString reason = failure.reason();
  EXPECT_TRUE(reason.startsWith(AppLocalizations::messageForKey(QStringLiteral("proxyStartNoSubscription"))));
  EXPECT_TRUE(reason.contains(outside_text::cut(words)));
  EXPECT_FALSE(reason.contains(words));
  EXPECT_TRUE(failure.logLine().contains(words));
  const StartFailure unexplained{StartStep::subscription, {}};
  EXPECT_EQ(unexplained.reason(), AppLocalizations::messageForKey(QStringLiteral("proxyStartNoSubscription")));
}

}  // namespace
