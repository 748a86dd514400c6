// The window of a signed-in user while the panel fails the subscription's
// call, ends the session, or after Clear Data, against the stand-in panel and
// kernel: logout and the tools stay reachable, the power button connects with
// the stored subscription profile, a session the panel ends signs the user out
// with a notice, Clear Data ends on the sign-in page as a new installation
// does, and every next sign-in opens on the first page. An account page's
// dialog holds the whole window.

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "account/api/subscription_service.h"
#include "account/auth/account_mark.h"
#include "account_views/home/home_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_views/ticket/tickets_view.h"
#include "account_widgets/account_banner.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/login_page.h"
#include "accel_e2e/flow_fixture.h"
#include "app/application.h"
#include "common/one_shot_timers.h"
#include "common/window.h"
#include "controller/clear_data.h"
#include "common/detached.h"
#include "common/preferences.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "manager/status_manager.h"
#include "pages/home/home_page.h"
#include "views/tools/tool_pages.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/snackbar/snackbar.h"
#include "views/tools/tools_view.h"
#include "widgets/navigation/navigator.h"

namespace {

using accel_e2e::AccelFlow;

class OutageWindow : public AccelFlow {
 protected:
  void SetUp() override {
    AccelFlow::SetUp();
    if (IsSkipped()) return;
    // The client's entry registers the tools page before it builds the window.
    tool_pages::registerPages();
    queue_ = std::make_unique<MessageQueue>(eventLoopTimers());
    globalState().setMessageQueue(queue_.get());
    restartWindow();
  }
  void TearDown() override {
    if (controller_ && cells::read(isStartProvider())) awaitTask(controller_->updateStatus(false));
    globalState().setMessageQueue(nullptr);
    shell_.reset();
    queue_.reset();
    AccelFlow::TearDown();
  }

  // The shown widget of type T (the pages that went may linger until deleted).
  template <class T>
  T* shown(const QString& name = {}) {
    T* found = nullptr;
    const bool seen = QTest::qWaitFor(
        [&] {
          found = nullptr;
          for (auto* candidate : shell_->window()->findChildren<T*>(name))
            if (candidate->isVisible()) found = candidate;
          return found != nullptr;
        },
        20000);
    return seen ? found : nullptr;
  }

  [[nodiscard]] bool inWindow(const QWidget* widget) const {
    return shell_->window()->rect().contains(QRect(widget->mapTo(shell_->window(), QPoint()), widget->size()));
  }

  // Signs in with the demo account; the account home once it has loaded.
  AccelHomeView* signInAsDemo() { return signIn(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")); }

  // Signs in on the sign-in page; the account home once it has loaded.
  AccelHomeView* signIn(const QString& email, const QString& password) {
    auto* login = shown<LoginPage>();
    EXPECT_TRUE(login);
    if (!login) return nullptr;
    QTest::keyClicks(login->emailField()->editor(), email);
    QTest::keyClicks(login->passwordField()->editor(), password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    auto* home = shown<AccelHomeView>();
    if (!home || !QTest::qWaitFor([&] { return !home->model()->loading(); }, 20000)) return nullptr;
    return home;
  }

  [[nodiscard]] bool connected() const { return cells::read(isStartProvider()) && systemProxy.has_value(); }

  // A new start of the window over the same controller and stores.
  void restartWindow() {
    shell_.reset();
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_);
    window().attach(shell_->window());
    shell_->window()->resize(1000, 720);
    shell_->window()->show();
  }

  // Presses the power button and waits until it connects or a snackbar says
  // why not: none once connected, else what was said.
  std::optional<QString> pressToConnect(AccelHomeView* home) {
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
    const Snackbar* said = nullptr;
    const bool ended = QTest::qWaitFor(
        [&] {
          said = shownSnackbar(shell_->window());
          return said || (connected() && home->powerButton()->running());
        },
        20000);
    if (said) return said->text();
    if (!ended) return QStringLiteral("neither connected nor told why");
    return std::nullopt;
  }

  // The shell shows `home` as its page, the first of the side bar.
  [[nodiscard]] bool opensOnTheFirstPage(AccelHomeView* home) const {
    return home && shell_->home() && shell_->home()->shownPage() == home && home->isVisible();
  }

  // The user centre, shown and loaded.
  UserCenterView* openUserCentre() {
    controller_->toPage(PageLabel::profile);
    auto* centre = shown<UserCenterView>();
    if (!centre || !QTest::qWaitFor([&] { return !centre->model()->loading(); }, 20000)) return nullptr;
    return centre;
  }

  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
};

TEST_F(OutageWindow, WhileTheSubscriptionFailsLogoutAndTheToolsStayAndTheStoredProfileConnects) {
  ASSERT_TRUE(signInAsDemo());
  answerWith("/user/getSubscribe",
             Json{{"status", 500}, {"contentType", "text/html"}, {"body", "<html><body>Bad Gateway</body></html>"}});

  // The user centre: the failure in the subscription cards' place, the rest usable.
  controller_->toPage(PageLabel::profile);
  auto* centre = shown<UserCenterView>();
  ASSERT_TRUE(centre);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !centre->model()->loading(); }, 20000));
  ASSERT_TRUE(centre->failure()->isVisible());
  EXPECT_EQ(centre->failure()->reason(), QStringLiteral("请求失败: 500"));
  centre->tile(QStringLiteral("工具箱"))->click();
  auto* tools = shown<ToolsView>();
  ASSERT_TRUE(tools) << "the tools open while the panel fails";
  Navigator* pages = Navigator::of(tools);
  ASSERT_TRUE(pages->popRoute(Navigator::routeOf(tools)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return centre->isVisible() && !pages->isAnimating(); }, 20000));

  // The home: the plan could not be loaded, and the power button connects
  // with the profile the sign-in imported.
  controller_->toPage(PageLabel::home);
  auto* home = shown<AccelHomeView>();
  ASSERT_TRUE(home);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home->model()->loading(); }, 20000));
  ASSERT_TRUE(home->planFailure()->isVisible());
  EXPECT_EQ(home->planFailure()->reason(), QStringLiteral("请求失败: 500"));
  EXPECT_FALSE(home->expireText().contains(QStringLiteral("暂无套餐")));
  QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected() && home->powerButton()->running(); }, 20000));
  QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cells::read(isStartProvider()) && !systemProxy; }, 20000));

  // Logout from the user centre ends on the sign-in page.
  controller_->toPage(PageLabel::profile);
  centre = shown<UserCenterView>();
  ASSERT_TRUE(centre);
  auto* logout = centre->findChild<AccountButton*>(QStringLiteral("logout"));
  ASSERT_TRUE(logout);
  ASSERT_TRUE(QTest::qWaitFor([&] { return logout->isVisible(); }, 20000));
  logout->click();
  auto* yes = shown<AccountButton>(QStringLiteral("confirmAction"));
  ASSERT_TRUE(yes);
  QTest::mouseClick(yes, Qt::LeftButton);
  auto* login = shown<LoginPage>();
  ASSERT_TRUE(login) << "the logout did not end on the sign-in page";
  EXPECT_TRUE(inWindow(login));
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_FALSE(login->banner()->isVisible()) << "a logout the user asked for needs no notice";

  // The next sign-in opens on the first page, as a first sign-in does, not on
  // the user centre the logout left.
  ASSERT_TRUE(opensOnTheFirstPage(signInAsDemo()));
}

// Clear Data while signed in and connected: the proxy stops, the session goes
// and the window shows the sign-in page; no signed-in page is left calling
// the panel.
TEST_F(OutageWindow, ClearDataEndsOnTheSignInPage) {
  auto* home = signInAsDemo();
  ASSERT_TRUE(home);
  QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected(); }, 20000));
  const QPointer<AccelHomeView> former(home);
  // Cleared from another page than the first.
  ASSERT_TRUE(openUserCentre());

  awaitTask(clearAllData(*controller_));
  auto* login = shown<LoginPage>();
  ASSERT_TRUE(login) << "the window stayed in the signed-in shell";
  EXPECT_TRUE(QTest::qWaitFor([&] { return former.isNull() || !former->isVisible(); }, 20000));
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_FALSE(systemProxy.has_value()) << "the system proxy still points at the stopped proxy";
  EXPECT_TRUE(globalState().config.profiles.empty());

  // As after a new installation, the next sign-in opens on the first page.
  ASSERT_TRUE(opensOnTheFirstPage(signInAsDemo()));
}

// The same account signs in elsewhere while this window is connected, and the
// panel refuses this window's session from then on: the first page that asks
// (订单记录) ends it as the start-up check would. The window is on the sign-in
// page, which says the login expired; the proxy has stopped and the system
// proxy is cleared; the stored session is gone; the pages of the ended session
// say nothing more, and no notice offers a Start; the next sign-in opens on
// the first page, not connected.
TEST_F(OutageWindow, ASessionThePanelEndsSignsTheUserOutWithANotice) {
  auto* first = signInAsDemo();
  ASSERT_TRUE(first);
  QTest::mouseClick(first->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected() && first->powerButton()->running(); }, 20000));
  auto* centre = openUserCentre();
  ASSERT_TRUE(centre);
  const QPointer<UserCenterView> former(centre);

  const auto elsewhere = awaitTask(ApiClient::instance().post(
      QStringLiteral("/passport/auth/login"), Json{{"email", "demo@lumvik.test"}, {"password", "demo12345"}}));
  ASSERT_TRUE(elsewhere.success);
  ASSERT_TRUE(AuthService::isLoggedIn()) << "nothing has told the window yet";

  int expired = 0;
  QObject watcher;
  QObject::connect(&AuthService::events(), &AuthEvents::sessionExpired, &watcher, [&] { ++expired; });
  auto* orders = centre->findChild<QWidget*>(QStringLiteral("订单记录"));
  ASSERT_TRUE(orders);
  QTest::mouseClick(orders, Qt::LeftButton, {}, orders->rect().center());
  auto* login = shown<LoginPage>();
  ASSERT_TRUE(login) << "the window stayed signed in";
  EXPECT_TRUE(inWindow(login));
  ASSERT_TRUE(login->banner()->isVisible());
  EXPECT_EQ(login->banner()->message(), QStringLiteral("登录已失效，请重新登录"));
  EXPECT_TRUE(inWindow(login->banner()));
  EXPECT_FALSE(AuthService::isLoggedIn());
  for (const char* key : {AuthService::kAuthDataKey, AuthService::kTokenKey, AuthService::kUserInfoKey})
    EXPECT_FALSE(preferences().getString(QString::fromLatin1(key)).has_value()) << key;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return controller_->runState() == ProxyRunState::stopped && !cells::read(isStartProvider()) && !systemProxy;
      },
      20000))
      << "the proxy runs behind the sign-in page";
  EXPECT_FALSE(globalState().config.profiles.empty()) << "the stored profile stays, as the start-up check keeps it";

  // Once the ended session's pages have gone, nothing of theirs was said over the sign-in page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return former.isNull(); }, 20000));
  const Snackbar* said = shownSnackbar(shell_->window());
  EXPECT_EQ(said, nullptr) << (said ? said->text().toStdString() : std::string());
  EXPECT_EQ(expired, 1) << "one sign-out";
  for (auto* toast : shell_->window()->findChildren<Toast*>())
    EXPECT_FALSE(toast->isVisible() && toast->message().actionState)
        << "a Start over the sign-in page: " << toast->message().text.toStdString();

  // The notice stays while the user types (the fields do not move under the
  // pointer); the next sign-in opens on the first page.
  const int passwordAt = login->passwordField()->mapTo(shell_->window(), QPoint()).y();
  QTest::keyClicks(login->emailField()->editor(), QStringLiteral("demo@"));
  EXPECT_TRUE(login->banner()->isVisible());
  EXPECT_EQ(login->passwordField()->mapTo(shell_->window(), QPoint()).y(), passwordAt);
  login->emailField()->editor()->clear();
  auto* next = signInAsDemo();
  ASSERT_TRUE(opensOnTheFirstPage(next));
  EXPECT_FALSE(next->powerButton()->running());
  EXPECT_EQ(next->powerButton()->title(), QStringLiteral("未连接"));
}

// A stored login and no profile: the start-up imports the account's
// subscription. A press of the power button while that import runs (the
// subscription's download is slow) waits for it and connects with what it
// brought; nothing says the nodes could not be loaded.
TEST_F(OutageWindow, APressDuringTheStartUpsImportConnectsWithItsProfile) {
  ASSERT_TRUE(signInAsDemo());
  // The profiles emptied, the login kept; the next start of the window.
  profilesProvider().set({});
  currentProfileIdProvider().set(std::nullopt);
  answerWith("/api/v1/client/subscribe", Json{{"delayMs", 1500}});
  restartWindow();

  auto* home = shown<AccelHomeView>();
  ASSERT_TRUE(home);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !home->model()->loading() && home->model()->hasValidPlan() &&
               SubscriptionService::instance().isImporting();
      },
      20000));
  ASSERT_TRUE(globalState().config.profiles.empty());
  const auto said = pressToConnect(home);
  EXPECT_FALSE(said.has_value()) << "the press did not connect with the start-up's import: " << said->toStdString();
  answerWith("/api/v1/client/subscribe");
}

// An upgrade: the login an older version stored carries no account, and its
// subscription (when one is stored) no mark; the panel's answer names the
// account's e-mail or leaves it out (every member of it is optional). The
// stored subscription runs from the start: the home shows its nodes (no
// failure, no wait) and a press connects. With none stored, the press has the
// account's subscription imported and connects. Either way the start-up's
// import gives the session its mark (the e-mail's, else the session's own),
// the subscription carries it, and the next start of the window shows the
// nodes at once.
TEST_F(OutageWindow, AnOlderVersionsLoginRunsItsSubscriptionWhateverThePanelNames) {
  ASSERT_TRUE(signInAsDemo());
  const QString demo = AccountMark::forEmail(QStringLiteral("demo@lumvik.test"));
  const auto imported = cells::read(currentProfileProvider());
  ASSERT_TRUE(imported && imported->owner == demo);
  const auto answer = awaitTask(UserApi::getSubscribe());
  ASSERT_TRUE(answer.success && answer.data.contains("email"));
  Json unnamed = answer.data;
  unnamed.erase("email");

  for (const bool named : {true, false}) {
    for (const bool stored : {true, false}) {
      SCOPED_TRACE(std::string(named ? "the answer names the e-mail" : "the answer leaves the e-mail out") +
                   (stored ? ", the subscription stored" : ", nothing stored"));
      // The former window's import has ended, and the proxy is off.
      ASSERT_TRUE(QTest::qWaitFor([] { return !SubscriptionService::instance().importsUnderWay(); }, 20000));
      if (controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));
      // What an older version left; the next start of the window.
      if (stored) {
        Profile older = *imported;
        older.owner.reset();
        profilesProvider().set({older});
        currentProfileIdProvider().set(older.id);
      } else {
        profilesProvider().set({});
        currentProfileIdProvider().set(std::nullopt);
      }
      ASSERT_TRUE(preferences().remove(QString::fromLatin1(AuthService::kAccountKey)));
      if (named)
        answerWith("/user/getSubscribe");
      else
        answerWith("/user/getSubscribe", envelope(unnamed));
      restartWindow();

      auto* home = shown<AccelHomeView>();
      ASSERT_TRUE(home);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !home->model()->loading() && home->model()->hasValidPlan(); }, 20000));
      EXPECT_FALSE(home->nodesFailure()->isVisible()) << "the session's own subscription shown as failed";
      if (stored) {
        EXPECT_TRUE(home->nodeCard()->isVisible()) << "the stored subscription's nodes are withheld";
        EXPECT_FALSE(home->nodesSyncing()->isVisible());
      }
      const auto said = pressToConnect(home);
      EXPECT_FALSE(said.has_value()) << said->toStdString();
      ASSERT_TRUE(QTest::qWaitFor([] { return !SubscriptionService::instance().importsUnderWay(); }, 20000));
      const auto mark = AuthService::accountMark();
      ASSERT_TRUE(mark.has_value()) << "the session has no mark";
      if (named)
        EXPECT_EQ(*mark, demo);
      else
        EXPECT_NE(*mark, demo);
      EXPECT_EQ(cells::read(currentProfileProvider())->owner, mark) << "the subscription is not the session's own";
      EXPECT_TRUE(home->nodeCard()->isVisible());
      EXPECT_FALSE(home->nodesFailure()->isVisible());

      // The next start of the window: the same mark, the nodes at once.
      restartWindow();
      home = shown<AccelHomeView>();
      ASSERT_TRUE(home);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !home->model()->loading(); }, 20000));
      EXPECT_EQ(AuthService::accountMark(), mark);
      EXPECT_TRUE(home->nodeCard()->isVisible());
      EXPECT_FALSE(home->nodesFailure()->isVisible());
      EXPECT_FALSE(home->nodesSyncing()->isVisible());
    }
  }
  answerWith("/user/getSubscribe");
}

// With a plan and no subscription stored, the press imports the account's
// subscription first. A session the panel ends during that import starts
// nothing: the sign-in page says the login expired, the proxy and the system
// proxy stay off, and nothing of the ended session (its nodes "could not be
// loaded") is said over the sign-in page. Ended at the import's first call,
// or at its last one, once the nodes had come.
TEST_F(OutageWindow, ASessionEndedDuringThePressesImportStartsNothing) {
  for (const char* refused : {"/user/getSubscribe", "/user/reportClient"}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(shown<LoginPage>());
    answerWith("/user/getSubscribe",
               Json{{"status", 500}, {"contentType", "text/html"}, {"body", "<html><body>Bad Gateway</body></html>"}});
    AccelHomeView* home = signInAsDemo();
    ASSERT_TRUE(home);
    ASSERT_TRUE(globalState().config.profiles.empty()) << "the sign-in imported the subscription";
    answerWith("/user/getSubscribe");
    awaitTask(home->model()->retryLoad());
    ASSERT_TRUE(home->model()->hasValidPlan());

    answerWith(refused, Json{{"status", 403},
                             {"contentType", "application/json"},
                             {"body", R"({"status":"fail","message":"未登录或登陆已过期"})"}});
    const QPointer<AccelHomeView> former(home);
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
    auto* login = shown<LoginPage>();
    ASSERT_TRUE(login) << "the window stayed signed in";
    ASSERT_TRUE(login->banner()->isVisible());
    EXPECT_EQ(login->banner()->message(), QStringLiteral("登录已失效，请重新登录"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return former.isNull(); }, 20000));
    EXPECT_EQ(controller_->runState(), ProxyRunState::stopped) << "a start behind the sign-in page";
    EXPECT_FALSE(cells::read(isStartProvider()));
    EXPECT_FALSE(systemProxy.has_value()) << "the system proxy points at a proxy nobody signed in for";
    const Snackbar* said = shownSnackbar(shell_->window());
    EXPECT_EQ(said, nullptr) << (said ? said->text().toStdString() : std::string());
    answerWith(refused);
  }
}

// Account A signs in and its subscription is stored; the panel ends A's
// session (A signs in elsewhere). Account B, with a plan of its own, signs in
// while its own import fails (the download answers 500, or brings what the
// kernel refuses): A's stored subscription is B's neither to connect on (the
// power button, the tray's Start) nor to show as B's nodes. Once B's own
// import has replaced it, B connects on B's subscription.
TEST_F(OutageWindow, AnotherAccountsStoredSubscriptionIsNeitherUsedNorShown) {
  // Tall enough for the whole home page.
  shell_->window()->resize(1000, 1000);
  ASSERT_TRUE(shown<LoginPage>());
  const QString other = QStringLiteral("second@lumvik.test");
  const QString otherPassword = QStringLiteral("second123");
  // B registers and buys a plan (the panel pays a checkout at once).
  ASSERT_TRUE(awaitTask(UserApi::register_(other, otherPassword, QStringLiteral("123456"))).success);
  const auto order = awaitTask(UserApi::saveOrder(1, QStringLiteral("month_price")));
  ASSERT_TRUE(order.success && order.data.is_string());
  ASSERT_TRUE(awaitTask(UserApi::checkout(QString::fromStdString(order.data.get<std::string>()), QStringLiteral("1"))).success);
  awaitTask(AuthService::logout());

  const auto currentUrl = [] {
    const auto profile = cells::read(currentProfileProvider());
    return profile ? profile->url : QString();
  };
  struct Case {
    const char* name;
    Json download;
  } cases[] = {
      {"the download answers 500",
       Json{{"status", 500}, {"contentType", "text/html"}, {"body", "<html><body>Bad Gateway</body></html>"}}},
      {"the kernel refuses the download",
       Json{{"status", 200}, {"contentType", "text/yaml"}, {"body", "proxies: {this is: [not a configuration"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A's subscription stored, then A's session ended by the panel.
    auto* first = signInAsDemo();
    ASSERT_TRUE(first);
    const QString firstUrl = currentUrl();
    ASSERT_TRUE(firstUrl.contains(QStringLiteral("token="))) << "the sign-in stored A's subscription";
    ASSERT_TRUE(awaitTask(ApiClient::instance().post(QStringLiteral("/passport/auth/login"),
                                                     Json{{"email", "demo@lumvik.test"}, {"password", "demo12345"}}))
                    .success);
    runDetached(first->model()->retryLoad(), QStringLiteral("test"));
    ASSERT_TRUE(shown<LoginPage>()) << "the ended session is still signed in";

    // B signs in; B's import fails.
    answerWith("/api/v1/client/subscribe", c.download);
    auto* home = signIn(other, otherPassword);
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->model()->hasValidPlan());
    ASSERT_EQ(currentUrl(), firstUrl) << "A's subscription is still stored";
    EXPECT_FALSE(home->nodeCard()->isVisible()) << "B's home shows A's nodes as B's: " << home->nodeLabel().toStdString();
    // In their place, the failure with 重试, inside the window.
    ASSERT_TRUE(home->nodesFailure()->isVisible());
    EXPECT_EQ(home->nodesFailure()->title(), QStringLiteral("订阅节点加载失败"));
    EXPECT_TRUE(inWindow(home->nodesFailure()->retryButton()));

    // The power button imports B's subscription first; it fails, so nothing starts and the user is told.
    const QPointer<Snackbar> before(shownSnackbar(shell_->window()));
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
    const Snackbar* said = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          said = shownSnackbar(shell_->window());
          if (said == before.data()) said = nullptr;
          return (said && !home->model()->importing()) || connected();
        },
        20000));
    EXPECT_FALSE(connected()) << "B connected on A's subscription";
    ASSERT_TRUE(said);
    EXPECT_EQ(said->text(), QStringLiteral("订阅节点加载失败，暂时无法连接"));
    // The tray's Start (the controller's own start) refuses A's subscription as well.
    if (controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));
    awaitTask(controller_->updateStatus(true));
    EXPECT_FALSE(connected()) << "the tray's Start connected B on A's subscription";
    EXPECT_EQ(controller_->runState(), ProxyRunState::stopped);
    if (controller_->runState() != ProxyRunState::stopped) awaitTask(controller_->updateStatus(false));

    // B's own import, once the download works (重试), replaces A's subscription.
    answerWith("/api/v1/client/subscribe");
    ASSERT_TRUE(home->nodesFailure()->isVisible());
    QTest::mouseClick(home->nodesFailure()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->nodeCard()->isVisible() && !home->model()->refreshing(); }, 20000));
    EXPECT_FALSE(home->nodesFailure()->isVisible());
    EXPECT_NE(currentUrl(), firstUrl);
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected() && home->powerButton()->running(); }, 20000));
    EXPECT_NE(currentUrl(), firstUrl) << "B connected on A's subscription";
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cells::read(isStartProvider()) && !systemProxy; }, 20000));
    awaitTask(AuthService::logout());
  }
}

// A dialog of an account page holds the whole window, as the controller's
// questions do: a press on the side bar under it changes no page, and the
// side bar is live again once the dialog has gone.
TEST_F(OutageWindow, AnAccountPagesDialogHoldsTheWholeWindow) {
  ASSERT_TRUE(signInAsDemo());
  auto* centre = openUserCentre();
  ASSERT_TRUE(centre);
  centre->tile(QStringLiteral("我的工单"))->click();
  auto* tickets = shown<TicketsView>();
  ASSERT_TRUE(tickets);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tickets->model()->listLoading(); }, 20000));
  runDetached(tickets->showCreateTicketDialog(), QStringLiteral("test"));
  auto* dialog = shown<CommonDialog>(QStringLiteral("createTicketDialog"));
  ASSERT_TRUE(dialog);
  Navigator* pages = Navigator::of(tickets);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages->isAnimating(); }, 20000));

  QWidget* side = shell_->home()->sideNavigation();
  QAbstractButton* first = shell_->home()->buttons().front();
  const QPoint onFirst = first->mapTo(shell_->window(), first->rect().center());
  QWidget* hit = shell_->window()->childAt(onFirst);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(side->isAncestorOf(hit)) << "the side bar lies under the dialog's barrier";
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(shell_->window(), onFirst));
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::profile) << "the page did not change under the dialog";
  // The press was one on the barrier: the dialog (which a tap outside closes) has gone.
  const QPointer<CommonDialog> asked(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked.isNull(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell_->window()->childAt(onFirst) && side->isAncestorOf(shell_->window()->childAt(onFirst)); }, 20000));
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::home);
}

}  // namespace
