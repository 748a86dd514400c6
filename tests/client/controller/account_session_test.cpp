// The proxy follows the account of the window it runs for: a signed-out
// window runs no connection whatever starts it and is offered no Start; a
// session that ends, by any road, stops the proxy, clears the system proxy
// and takes what was said about the proxy with it; auto-run waits for the
// subscription the start-up imports; a start with no subscription of the
// account's imports it first and never says "No profile"; and what a failed
// start said about it goes once a profile comes.

#include "controller/scripted_kernel.h"
#include "fake_http_server.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "account/api/subscription_service.h"
#include "account/auth/account_mark.h"
#include "account/auth/auth_service.h"
#include "app/application.h"
#include "common/app_path.h"
#include "common/detached.h"
#include "controller/clear_data.h"
#include "controller/state_listeners.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "manager/tray_manager.h"

namespace {

// A controller of the window, whose proxy runs for the signed-in account.
class AccountWindow : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    configure = [](AppControllerOptions& options) { options.accountWindow = true; };
  }
  void TearDown() override {
    SubscriptionService::instance().startupImportEnded();
    if (controller_ && controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));
    awaitTask(AuthService::logout());
    listeners_.reset();
    ControllerTest::TearDown();
  }

  static void signIn() { awaitTask(AuthService::saveAuth(QStringLiteral("Bearer session"), QStringLiteral("token"))); }

  // A kernel that is up; the proxy is off. The system proxy follows the
  // proxy's state, as the client's listener has it.
  AppController& kernelUp() {
    kernel_.connected = true;
    coreStatusProvider().set(CoreStatus::connected);
    AppController& ctl = controller();
    if (!listeners_) {
      StateHooks hooks;
      hooks.applySystemProxy = [&ctl](const ProxyState& state) { ctl.applySystemProxy(state); };
      listeners_ = std::make_unique<StateListeners>(std::move(hooks));
    }
    return ctl;
  }
  void dropController() {
    listeners_.reset();
    controller_.reset();
  }

  std::unique_ptr<StateListeners> listeners_;

  // The notices shown or waiting that offer the proxy's Start.
  [[nodiscard]] int startsOffered() {
    int offered = 0;
    for (const auto& message : queue_.shownMessages().value())
      if (message.actionState && message.actionState->label == AppLocalizations::current().start()) ++offered;
    return offered;
  }

  [[nodiscard]] bool proxySet() const {
    return std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith(QStringLiteral("proxy on")); });
  }

  static QString failurePrefix() { return AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")); }
  static QString failureText(const QString& reason) { return message_text::ended(failurePrefix() + reason); }
  // A start whose import of the account's subscription failed says so (the
  // import's own reason follows).
  static bool saysImportFailed(const QString& text) {
    return text.startsWith(failurePrefix() + AppLocalizations::messageForKey(QStringLiteral("proxyStartNoSubscription")));
  }
};

// Whatever asks for a start (the power button, a notice's Start, the tray or
// a hot key, auto-run), a signed-out window asks nothing of the kernel's
// listener, sets no system proxy, stays off and is offered no Start.
TEST_F(AccountWindow, ASignedOutWindowRunsNoConnectionWhateverStartsIt) {
  awaitTask(AuthService::logout());
  auto& ctl = kernelUp();
  const std::pair<const char*, std::function<void()>> roads[] = {
      {"the power button or a notice's Start", [&ctl] { awaitTask(ctl.updateStatus(true)); }},
      {"the tray or a hot key",
       [&ctl] {
         ctl.updateStart();
         EXPECT_TRUE(QTest::qWaitFor([&ctl] { return ctl.runState() != ProxyRunState::starting; }, 20000));
       }},
      {"auto-run",
       [&ctl] {
         Config config = globalState().config;
         config.appSetting.autoRun = true;
         replaceSettings(config);
         awaitTask(ctl.initStatus());
       }},
  };
  for (const auto& [road, start] : roads) {
    SCOPED_TRACE(road);
    start();
    EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
    EXPECT_EQ(kernel_.count(ActionMethod::startListener), 0) << "a connection for nobody";
    EXPECT_FALSE(proxySet()) << "the system proxy was set for a signed-out window";
    EXPECT_EQ(startsOffered(), 0);
  }
}

// The tray as the desktop shows it: the last state it was given.
class ShownTray final : public TrayPort {
 public:
  [[nodiscard]] bool available() const override { return true; }
  QCoro::Task<> update(TrayState state) override {
    shown = std::move(state);
    ++updates;
    co_return;
  }
  std::optional<TrayState> shown;
  int updates = 0;
};

// The tray's menu offers Start to a signed-in window only: over the sign-in
// page it offers none (a press would run nothing and say nothing), and it
// follows a sign-in and a sign-out as they happen.
TEST_F(AccountWindow, TheTrayOffersStartOnlyWhileSignedIn) {
  auto tray = std::make_shared<ShownTray>();
  configure = [tray](AppControllerOptions& options) {
    options.accountWindow = true;
    options.ports.tray = tray;
  };
  awaitTask(AuthService::logout());
  auto& ctl = kernelUp();
  awaitTask(ctl.updateTray());
  const auto offersStart = [&] {
    const auto items = TrayMenu::build(tray->shown.value(), Application::trayActions(ctl));
    return std::any_of(items.begin(), items.end(),
                       [](const TrayMenuItem& item) { return item.label == AppLocalizations::current().start(); });
  };
  ASSERT_TRUE(tray->shown);
  EXPECT_FALSE(offersStart()) << "Start over the sign-in page";

  int seen = tray->updates;
  signIn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray->updates > seen; }, 20000)) << "the tray kept its signed-out menu";
  EXPECT_TRUE(offersStart());

  seen = tray->updates;
  awaitTask(AuthService::logout());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray->updates > seen; }, 20000)) << "the tray kept its signed-in menu";
  EXPECT_FALSE(offersStart()) << "Start after the sign-out";
}

// The current profile holds another account's subscription (that account's
// session ended, this one's import has not replaced it yet): whatever starts
// the proxy, this account does not connect on it, and the tray offers none of
// its groups: the start imports this account's subscription first, and when
// that fails (no panel here) it says so, never "No profile". Once this
// account's own import has replaced it, the failure goes, the tray offers the
// groups again and a start connects.
TEST_F(AccountWindow, AnotherAccountsSubscriptionIsNeitherRunNorOffered) {
  auto tray = std::make_shared<ShownTray>();
  configure = [tray](AppControllerOptions& options) {
    options.accountWindow = true;
    options.ports.tray = tray;
  };
  const QString first = AccountMark::forEmail(QStringLiteral("first@lumvik.test"));
  const QString second = AccountMark::forEmail(QStringLiteral("second@lumvik.test"));
  Config config = globalState().config;
  config.profiles.front().url = QStringLiteral("https://panel.test/s?token=first");
  config.profiles.front().owner = first;
  replaceSettings(config);
  // Its file as the import wrote it (a subscription without one is downloaded again).
  QDir().mkpath(appPath().profilesPath());
  QFile file(appPath().getProfilePath(QStringLiteral("p1")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("proxies: []\n") > 0);
  file.close();
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer second"), QStringLiteral("second"), second));
  Group group{.type = GroupType::Selector, .hidden = false, .name = QStringLiteral("Proxy")};
  group.all = {{.name = QStringLiteral("first's node"), .type = QStringLiteral("Shadowsocks")}};
  groupsProvider().set({group});
  auto& ctl = kernelUp();
  const auto offersGroups = [&] {
    awaitTask(ctl.updateTray());
    const auto items = TrayMenu::build(tray->shown.value(), Application::trayActions(ctl));
    return std::any_of(items.begin(), items.end(),
                       [](const TrayMenuItem& item) { return item.label == QStringLiteral("Proxy"); });
  };
  EXPECT_FALSE(offersGroups()) << "the tray offers another account's nodes";

  const std::pair<const char*, std::function<void()>> roads[] = {
      {"the power button or a notice's Start", [&ctl] { awaitTask(ctl.updateStatus(true)); }},
      {"the tray or a hot key",
       [&ctl] {
         ctl.updateStart();
         EXPECT_TRUE(QTest::qWaitFor([&ctl] { return ctl.runState() != ProxyRunState::starting; }, 20000));
       }},
      {"auto-run",
       [&ctl] {
         Config autoRun = globalState().config;
         autoRun.appSetting.autoRun = true;
         replaceSettings(autoRun);
         awaitTask(ctl.initStatus());
       }},
  };
  for (const auto& [road, start] : roads) {
    SCOPED_TRACE(road);
    start();
    EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
    EXPECT_EQ(kernel_.count(ActionMethod::startListener), 0) << "connected on another account's subscription";
    EXPECT_FALSE(proxySet());
    const auto told = notices();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_TRUE(saysImportFailed(told.front())) << told.front().toStdString();
  }

  // This account's own import replaces it.
  Profile replaced = globalState().config.profiles.front();
  replaced.url = QStringLiteral("https://panel.test/s?token=second");
  replaced.owner = second;
  profilesProvider().setProfile(replaced);
  EXPECT_EQ(notices(), std::vector<QString>{}) << "the failed import outlives this account's own subscription";
  EXPECT_TRUE(offersGroups());
  awaitTask(ctl.updateStatus(true));
  EXPECT_EQ(ctl.runState(), ProxyRunState::running);
  EXPECT_TRUE(proxySet());
}

// Auto-run at the start-up of a signed-out window starts nothing, yet the
// kernel is initialised as without auto-run: a sign-in that follows has its
// subscription checked by it.
TEST_F(AccountWindow, AutoRunOfASignedOutWindowStartsNothingAndInitialisesTheKernel) {
  awaitTask(AuthService::logout());
  Config config = globalState().config;
  config.appSetting.autoRun = true;
  replaceSettings(config);
  kernel_.answers[ActionMethod::getIsInit] = Json(false);
  kernel_.answers[ActionMethod::initKarvo] = Json(true);
  auto& ctl = kernelUp();
  awaitTask(ctl.init());
  EXPECT_EQ(kernel_.count(ActionMethod::initKarvo), 1) << "the kernel was left uninitialised";
  EXPECT_EQ(kernel_.count(ActionMethod::startListener), 0);
  EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
  EXPECT_FALSE(proxySet());
  EXPECT_EQ(startsOffered(), 0);
}

// The kernel lost while the proxy is off, or not started at start-up: over a
// signed-out window the notice offers no Start and asks for none; signed in,
// it does.
TEST_F(AccountWindow, AKernelNoticeOverASignedOutWindowOffersNoStart) {
  const auto l10n = AppLocalizations::current();
  const QString why = QStringLiteral("The kernel exited before connecting (exit code 1)");
  struct Case {
    const char* name;
    bool signedIn;
    std::function<void(AppController&)> lose;
    QString told;
  };
  const auto lost = [](AppController& ctl) {
    coreStatusProvider().set(CoreStatus::connected);
    awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  };
  const auto notStarted = [this, why](AppController& ctl) {
    kernel_.connected = false;
    kernel_.startError = why;
    awaitTask(ctl.init());
    kernel_.startError.reset();
  };
  const Case cases[] = {
      {"lost, signed out", false, lost, AppLocalizations::messageForKey(QStringLiteral("proxyStateKernelStoppedSignedOut"))},
      {"lost, signed in", true, lost, l10n.proxyStateKernelStopped()},
      {"not started, signed out", false, notStarted,
       message_text::sentence(QStringLiteral("proxyStateNoKernelSignedOut"), {why})},
      {"not started, signed in", true, notStarted, l10n.proxyStateNoKernel(why)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signedIn) {
      signIn();
    } else {
      awaitTask(AuthService::logout());
    }
    auto& ctl = kernelUp();
    c.lose(ctl);
    ASSERT_EQ(queue_.shownMessages().value().size(), 1U);
    const CommonMessage shown = queue_.shownMessages().value().front();
    EXPECT_EQ(shown.text, c.told);
    EXPECT_FALSE(shown.text.startsWith(QStringLiteral("proxyState"))) << "the text is missing from the messages";
    EXPECT_EQ(startsOffered(), c.signedIn ? 1 : 0);
    queue_.cancelMessage(shown.id);
    dropController();
  }
}

// The roads by which a session ends, besides the full logout (which stops
// the proxy as its first step): the start-up check or a logout that forgets
// the login, a call of any page that the panel refuses, and Clear Data.
struct SessionEnd {
  const char* name;
  std::function<void(AppController&)> end;
  // The stored profile stays, as the start-up check keeps it.
  bool profileStays;
};

void PrintTo(const SessionEnd& c, std::ostream* os) { *os << c.name; }

class SessionEnds : public AccountWindow, public ::testing::WithParamInterface<SessionEnd> {};

// Signed in and connected, the session ends: the proxy stops and the system
// proxy is cleared, so that the next account that signs in starts from
// "not connected", and the stored profile stays where the road keeps it.
TEST_P(SessionEnds, StopTheProxyAndClearTheSystemProxy) {
  signIn();
  kernelUp();
  running();
  ASSERT_TRUE(proxySet());
  events.clear();

  GetParam().end(controller());
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller().runState() == ProxyRunState::stopped; }, 20000))
      << "the proxy runs behind the sign-in page";
  EXPECT_FALSE(globalState().isStart());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), QStringLiteral("proxy off")) << "the system proxy stays on";
  EXPECT_GE(kernel_.count(ActionMethod::stopListener), 1);
  EXPECT_EQ(!globalState().config.profiles.empty(), GetParam().profileStays);
}

// A failed start's notice with its Start, shown to the account that was
// signed in, goes with its session, whatever the road (Clear Data with the
// proxy already off too).
TEST_P(SessionEnds, TakeTheProxysNoticesWithThem) {
  signIn();
  auto& ctl = kernelUp();
  kernel_.answers[ActionMethod::startListener] = Json(false);
  awaitTask(ctl.updateStatus(true));
  ASSERT_EQ(ctl.runState(), ProxyRunState::stopped);
  ASSERT_EQ(startsOffered(), 1) << "no failure told";

  GetParam().end(ctl);
  ASSERT_TRUE(QTest::qWaitFor([&ctl] { return ctl.runState() == ProxyRunState::stopped; }, 20000));
  for (const auto& text : notices())
    EXPECT_FALSE(text.startsWith(failurePrefix())) << "still told: " << text.toStdString();
  EXPECT_EQ(startsOffered(), 0) << "a Start over the sign-in page";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SessionEnds,
    ::testing::Values(SessionEnd{"StartUpCheckOrLogout", [](AppController&) { awaitTask(AuthService::logout()); }, true},
                      SessionEnd{"PanelRefusal",
                                 [](AppController&) {
                                   ASSERT_TRUE(awaitTask(AuthService::dropRefusedSession(*AuthService::authData())));
                                 },
                                 true},
                      SessionEnd{"ClearData", [](AppController& ctl) { awaitTask(clearAllData(ctl)); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Auto-run with no profile stored and a stored login: the start-up imports
// the account's subscription, and auto-run waits for it. When it brings a
// profile the proxy starts with it; when it brings none, the start imports
// again and tells why that failed. "No profile" is never said.
TEST_F(AccountWindow, AutoRunWaitsForTheSubscriptionTheStartUpImports) {
  for (const bool arrives : {true, false}) {
    SCOPED_TRACE(arrives ? "the import brings the profile" : "the import fails");
    Config config = globalState().config;
    config.profiles.clear();
    config.currentProfileId.reset();
    config.appSetting.autoRun = true;
    replaceSettings(config);
    signIn();
    SubscriptionService::instance().expectStartupImport();
    std::vector<QString> told;
    cells::Scope scope;
    scope.watch(queue_.shownMessages(), [&told](const std::vector<CommonMessage>& shown) {
      for (const auto& message : shown) told.push_back(message.text);
    });
    bool waits = false;
    commonPrint().setSink([&waits](const QString& line, LogLevel) {
      if (line.contains(QStringLiteral("waits for the account's subscription"))) waits = true;
    });
    auto& ctl = kernelUp();
    bool ended = false;
    runDetached(
        [](AppController& c, bool& done) -> QCoro::Task<> {
          co_await c.init();
          done = true;
        }(ctl, ended),
        QStringLiteral("test start-up"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended || waits; }, 20000));
    commonPrint().setSink({});
    ASSERT_FALSE(ended) << "auto-run did not wait: " << told.size() << " notices";
    EXPECT_EQ(ctl.runState(), ProxyRunState::starting);

    if (arrives) oneProfile();
    SubscriptionService::instance().startupImportEnded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
    const QString noProfile = failureText(AppLocalizations::current().nullProfileDesc());
    EXPECT_EQ(std::count(told.begin(), told.end(), noProfile), 0) << "\"No profile\" was said";
    if (arrives) {
      EXPECT_EQ(ctl.runState(), ProxyRunState::running);
    } else {
      EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
      EXPECT_EQ(std::count_if(told.begin(), told.end(), saysImportFailed), 1);
    }
    awaitTask(ctl.updateStatus(false));
    for (const auto& message : queue_.shownMessages().value()) queue_.cancelMessage(message.id);
    dropController();
  }
}

// "No profile" is true only until a profile is chosen.
TEST_F(ControllerTest, NoProfileGoesOnceAProfileIsChosen) {
  Config config = globalState().config;
  config.profiles.clear();
  config.currentProfileId.reset();
  replaceSettings(config);
  auto& ctl = controller();
  awaitTask(ctl.updateStatus(true));
  const QString noProfile = message_text::ended(AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) +
                                                AppLocalizations::current().nullProfileDesc());
  ASSERT_EQ(notices(), std::vector<QString>{noProfile});
  oneProfile();
  EXPECT_EQ(notices(), std::vector<QString>{}) << "\"No profile\" outlives the profile's arrival";
  EXPECT_EQ(queue_.queuedCount(), 0U);
}

// A set-up while the current profile holds another account's subscription
// whose file is gone (a setting changed, say) never downloads it again with
// that account's token on this account's behalf.
TEST_F(AccountWindow, ASetUpNeverDownloadsAnotherAccountsSubscription) {
  fake::HttpServer host([](const fake::Request&) { return fake::Response{.body = "proxies: []\n"}; });
  Config config = globalState().config;
  config.profiles.front().url = host.url(QStringLiteral("/s?token=first")).toString();
  config.profiles.front().owner = AccountMark::forEmail(QStringLiteral("first@lumvik.test"));
  replaceSettings(config);
  QFile::remove(appPath().getProfilePath(QStringLiteral("p1")));
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer second"), QStringLiteral("second"),
                                  AccountMark::forEmail(QStringLiteral("second@lumvik.test"))));
  auto& ctl = kernelUp();
  patchKarvoConfigProvider().update([](KarvoConfig patch) {
    patch.ipv6 = !patch.ipv6;
    return patch;
  });
  try {
    awaitTask(ctl.setupKarvoConfig());
  } catch (const std::exception&) {
    // Without its file the set-up may fail; what matters is what it fetched.
  }
  EXPECT_TRUE(host.requests().empty()) << "downloaded with another account's token";
}

}  // namespace
