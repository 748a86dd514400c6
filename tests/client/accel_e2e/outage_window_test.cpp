// The window of a signed-in user while the panel fails the subscription's
// call, and after Clear Data, against the stand-in panel and kernel: logout
// and the tools stay reachable, the power button connects with the stored
// subscription profile, and Clear Data ends on the sign-in page as a new
// installation does.

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "account_views/home/home_view.h"
#include "account_views/user_center/user_center_view.h"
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
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "views/tools/tool_pages.h"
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
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_);
    window().attach(shell_->window());
    shell_->window()->resize(1000, 720);
    shell_->window()->show();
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
  AccelHomeView* signInAsDemo() {
    auto* login = shown<LoginPage>();
    EXPECT_TRUE(login);
    if (!login) return nullptr;
    QTest::keyClicks(login->emailField()->editor(), QStringLiteral("demo@lumvik.test"));
    QTest::keyClicks(login->passwordField()->editor(), QStringLiteral("demo12345"));
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    auto* home = shown<AccelHomeView>();
    if (!home || !QTest::qWaitFor([&] { return !home->model()->loading(); }, 20000)) return nullptr;
    return home;
  }

  [[nodiscard]] bool connected() const { return cells::read(isStartProvider()) && systemProxy.has_value(); }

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

  awaitTask(clearAllData(*controller_));
  auto* login = shown<LoginPage>();
  ASSERT_TRUE(login) << "the window stayed in the signed-in shell";
  EXPECT_TRUE(QTest::qWaitFor([&] { return former.isNull() || !former->isVisible(); }, 20000));
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_FALSE(systemProxy.has_value()) << "the system proxy still points at the stopped proxy";
  EXPECT_TRUE(globalState().config.profiles.empty());
}

}  // namespace
