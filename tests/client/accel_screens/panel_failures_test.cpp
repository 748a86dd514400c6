// The account home and the user centre while the panel fails the call that
// feeds them (`/user/getSubscribe`), through the real panel client against a
// local panel that answers each failure it can give: the part the answer feeds
// shows the failure with "重试", nothing reads as an account without a plan,
// and the rest of the page (logout, the tools, the power button) stays usable.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QTest>
#include <map>

#include "account/api/api_client.h"
#include "account/config/app_config_service.h"
#include "account_views/home/home_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "await_task.h"
#include "dialog_sight.h"
#include "common/one_shot_timers.h"
#include "fake_http_server.h"
#include "views/tools/tool_pages.h"
#include "views/tools/tools_view.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

using namespace std::chrono_literals;

constexpr long long kPanelNow = 1'700'000'000;

fake::Response panelJson(QByteArray body, int status = 200) {
  return fake::Response{status, {{"Content-Type", "application/json"}}, std::move(body)};
}
fake::Response panelPage(QByteArray body, int status) {
  return fake::Response{status, {{"Content-Type", "text/html"}}, std::move(body)};
}

// Each failure the panel can give, and the reason the page shows for it.
struct PanelFailure {
  const char* name;
  fake::Response answer;
  QString reason;
};

const PanelFailure kPanelFailures[] = {
    {"500 with the server's error page", panelPage("<html><body>Internal Server Error</body></html>", 500),
     QStringLiteral("请求失败: 500")},
    {"401: the session refused", panelJson(R"({"message":"未登录或登陆已过期"})", 401), QStringLiteral("未登录或登陆已过期")},
    {"an HTML page with 200, as a captive portal answers", panelPage("<html><body>Welcome</body></html>", 200),
     QStringLiteral("请求失败")},
    // The envelope's success message is no reason.
    {"an accepted envelope whose data is no object", panelJson(R"({"status":"success","message":"操作成功","data":"text"})"),
     QStringLiteral("数据格式错误")},
    {"no answer within the limit", fake::Response{200, {}, {}, 0, true}, QStringLiteral("网络连接超时")},
};

const QByteArray kPanelRecord =
    R"({"status":"success","data":{"email":"a@b.c","plan_id":1,"plan":{"name":"Pro"},"expired_at":1700259200,)"
    R"("transfer_enable":10737418240,"u":1073741824,"d":0,"reset_day":12}})";

// What reads as an account without a plan, or as a success.
const QStringList kPanelNeverShown{QStringLiteral("暂无套餐"), QStringLiteral("0 GB"),     QStringLiteral("剩余流量: 0 GB"),
                              QStringLiteral("无套餐"),   QStringLiteral("未订阅"),   QStringLiteral("0 B / 0 B"),
                              QStringLiteral("操作成功"), QStringLiteral("加载失败: 操作成功")};

// The texts on screen under `root`.
QStringList panelShownTexts(const QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  return texts;
}

// Where `widget` stands in `root`'s window.
QRect placeIn(const QWidget* widget, const QWidget* root) { return {widget->mapTo(root, QPoint()), widget->size()}; }

// The panel: `/user/getSubscribe` as the test sets it, the home's and the user
// centre's other calls answered well.
class PanelFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig config;
    config.domain = {server_.url(QString()).toString()};
    AppConfigService::setConfigForTesting(config);
    ApiClient::instance().setLimits({3000ms, 20000ms});
    AccelHomeModel::resetPopupForTesting();
    tool_pages::registerPages();
  }
  void TearDown() override {
    ApiClient::instance().setLimits({30'000ms, 90'000ms});
    AppConfigService::resetForTesting();
    AccelHomeModel::resetPopupForTesting();
    theme().setTextScale(1.0);
  }

  fake::Response answer(const fake::Request& request) {
    const QByteArray path = request.target.split('?').front();
    if (path.endsWith("/user/getSubscribe")) return subscribe;
    if (path.endsWith("/user/notice/fetch")) return panelJson(R"({"status":"success","data":[]})");
    if (path.endsWith("/user/comm/config")) return panelJson(R"({"status":"success","data":{}})");
    return panelJson(R"({"status":"success","data":{"email":"a@b.c"}})");
  }

  AccelHomeSteps homeSteps() {
    AccelHomeSteps steps = AccelHomeSteps::defaults();
    steps.refreshSubscription = []() -> QCoro::Task<bool> { co_return false; };
    steps.notify = [](const QString&) {};
    steps.updateStatus = [this](bool start) { starts.push_back(start); };
    steps.hasSubscriptionProfile = [this] { return storedProfile; };
    steps.now = [] { return kPanelNow; };
    steps.timers = &timers;
    return steps;
  }

  UserCenterSteps centreSteps() {
    UserCenterSteps steps = UserCenterSteps::defaults();
    steps.fullLogout = [this]() -> QCoro::Task<> {
      loggedOut << QStringLiteral("full logout");
      co_return;
    };
    steps.clearSession = [this]() -> QCoro::Task<> {
      loggedOut << QStringLiteral("session");
      co_return;
    };
    steps.notify = [](const QString&, SnackbarTone) {};
    steps.elapsedMs = [] { return 0LL; };
    steps.now = [] { return kPanelNow; };
    return steps;
  }

  fake::Response subscribe = panelJson(kPanelRecord);
  fake::HttpServer server_{[this](const fake::Request& request) { return answer(request); }};
  std::vector<bool> starts;
  bool storedProfile = false;
  QStringList loggedOut;
  ManualTimers timers;
};

TEST_F(PanelFailures, TheHomeShowsThePlanCouldNotBeLoadedAndStillConnects) {
  for (const auto& c : kPanelFailures) {
    SCOPED_TRACE(c.name);
    subscribe = c.answer;
    starts.clear();
    storedProfile = false;
    QWidget window;
    window.resize(420, 1100);
    auto* view = new AccelHomeView(homeSteps(), &window);
    view->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 10000));

    // The summary's place: the failure, its reason and "重试".
    LoadFailure* failure = view->planFailure();
    ASSERT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->title(), QStringLiteral("套餐信息加载失败"));
    EXPECT_EQ(failure->reason(), c.reason);
    ASSERT_TRUE(failure->retryButton()->isVisible());
    EXPECT_TRUE(window.rect().contains(placeIn(failure->retryButton(), &window)));
    for (const auto& text : panelShownTexts(&window)) EXPECT_FALSE(kPanelNeverShown.contains(text)) << text.toStdString();

    // Without a stored subscription the power button says what is wrong and
    // asks for no purchase; with one, it connects.
    QTest::mouseClick(view->powerButton(), Qt::LeftButton);
    Snackbar* told = shownSnackbar(view);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(), QStringLiteral("套餐信息加载失败，暂时无法连接"));
    EXPECT_TRUE(starts.empty());
    storedProfile = true;
    QTest::mouseClick(view->powerButton(), Qt::LeftButton);
    EXPECT_EQ(starts, std::vector<bool>{true});

    // The panel answers again: "重试" brings the plan in the failure's place.
    subscribe = panelJson(kPanelRecord);
    QTest::mouseClick(failure->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(failure->retryButton()->busy()) << "the try shows its spinner";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->retrying(); }, 10000));
    EXPECT_FALSE(failure->isVisible());
    EXPECT_EQ(view->expireText(), QStringLiteral("有效期还剩 3 天"));
    EXPECT_EQ(view->trafficText(), QStringLiteral("剩余流量: 9.0 GB"));
  }
}

// A reload that fails after a good answer keeps the plan the panel told.
TEST_F(PanelFailures, AFailedReloadKeepsThePlanItHad) {
  QWidget window;
  window.resize(420, 800);
  auto* view = new AccelHomeView(homeSteps(), &window);
  view->resize(window.size());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 10000));
  subscribe = kPanelFailures[0].answer;
  awaitTask(view->model()->retryLoad());
  EXPECT_FALSE(view->planFailure()->isVisible());
  EXPECT_EQ(view->expireText(), QStringLiteral("有效期还剩 3 天"));
}

TEST_F(PanelFailures, TheUserCentreKeepsLogoutAndTheToolsWhileItsRecordFails) {
  for (const auto& c : kPanelFailures) {
    SCOPED_TRACE(c.name);
    subscribe = c.answer;
    loggedOut.clear();
    Navigator navigator;
    auto* view = new UserCenterView(centreSteps());
    navigator.setRoot(view);
    navigator.resize(420, 900);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 10000));

    // The subscription's cards: the failure, its reason and "重试".
    LoadFailure* failure = view->failure();
    ASSERT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->title(), QStringLiteral("订阅信息加载失败"));
    EXPECT_EQ(failure->reason(), c.reason);
    EXPECT_TRUE(failure->retryButton()->isVisible());
    EXPECT_FALSE(view->usageBar()->isVisible());
    for (const auto& text : panelShownTexts(&navigator)) EXPECT_FALSE(kPanelNeverShown.contains(text)) << text.toStdString();

    // Everything else stays, and works.
    for (const auto* title : {"我的工单", "我的钱包", "礼品卡兑换", "工具箱", "检查更新", "邀请管理"})
      EXPECT_TRUE(view->tile(QString::fromUtf8(title))->isVisible()) << title;
    auto* orders = view->findChild<QWidget*>(QStringLiteral("订单记录"));
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->isVisible());
    auto* logout = view->findChild<AccountButton*>(QStringLiteral("logout"));
    ASSERT_NE(logout, nullptr);
    ASSERT_TRUE(logout->isVisible());

    view->tile(QStringLiteral("工具箱"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.findChild<ToolsView*>() != nullptr; }, 10000));
    const int depth = navigator.depth();
    ASSERT_GT(depth, 1);
    ASSERT_TRUE(navigator.popRoute(navigator.topRoute()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator.depth() == depth - 1 && !navigator.isAnimating(); }, 10000));

    logout->click();
    AccountButton* yes = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (yes = navigator.findChild<AccountButton*>(QStringLiteral("confirmAction"))) && yes->isVisible(); },
        10000));
    QTest::mouseClick(yes, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loggedOut.size() == 2; }, 10000));
    EXPECT_EQ(loggedOut, (QStringList{QStringLiteral("full logout"), QStringLiteral("session")}));

    // The panel answers again: "重试" brings the cards in the failure's place.
    subscribe = panelJson(kPanelRecord);
    QTest::mouseClick(failure->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading() && view->usageBar()->isVisible(); }, 10000));
    EXPECT_FALSE(failure->isVisible());
    EXPECT_EQ(view->planText(), QStringLiteral("Pro"));
    EXPECT_EQ(view->emailText(), QStringLiteral("a@b.c"));
  }
}

// No part of the user centre is wider than the smallest window, with its
// record or its failure, at the plain and the largest text.
TEST_F(PanelFailures, TheUserCentreFitsTheSmallestWindow) {
  for (const bool failing : {false, true}) {
    subscribe = failing ? kPanelFailures[0].answer : panelJson(kPanelRecord);
    for (const int width : {380, 420}) {
      for (const double scale : {1.0, metrics::kMaxTextScale}) {
        SCOPED_TRACE(::testing::Message() << (failing ? "failing" : "loaded") << " at " << width << " px, scale " << scale);
        theme().setTextScale(scale);
        Navigator navigator;
        auto* view = new UserCenterView(centreSteps());
        navigator.setRoot(view);
        navigator.resize(width, 760);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() == width; }));
        // The page itself does not ask for more room than the window has.
        EXPECT_LE(view->minimumSizeHint().width(), width);
        for (auto* part : view->findChildren<QWidget*>()) {
          if (!part->isVisible() || part->size().isEmpty()) continue;
          const QRect place = placeIn(part, view);
          EXPECT_GE(place.left(), 0) << part->objectName().toStdString() << " " << part->metaObject()->className();
          EXPECT_LE(place.right(), width - 1)
              << part->objectName().toStdString() << " " << part->metaObject()->className();
        }
        // Every line is seen whole.
        for (auto* label : view->findChildren<QLabel*>()) {
          if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
          EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
              << label->text().toStdString();
        }
      }
    }
  }
}

// After a 重试 that brings the answer, the keyboard stays with what loaded: on
// the user centre the first part of the cards that took the failure's place
// (the e-mail's copy button), on the home the summary itself (it has no Tab
// stop), never the next part of the window (a side bar after the page, where
// Return would open another page). Its ring shows only where the keyboard
// pressed 重试; a click leaves none.
TEST_F(PanelFailures, AfterARetryTheKeyboardGoesToWhatLoaded) {
  for (const bool home : {true, false}) {
    for (const bool byKeyboard : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (home ? "home" : "user centre") << (byKeyboard ? ", keyboard" : ", mouse"));
      subscribe = kPanelFailures[0].answer;
      QWidget window;
      window.resize(480, 1100);
      auto* column = new QVBoxLayout(&window);
      column->setContentsMargins(0, 0, 0, 0);
      Navigator* navigator = new Navigator;
      column->addWidget(navigator, 1);
      AccelHomeView* homeView = nullptr;
      UserCenterView* centre = nullptr;
      if (home) {
        navigator->setRoot(homeView = new AccelHomeView(homeSteps()));
      } else {
        navigator->setRoot(centre = new UserCenterView(centreSteps()));
      }
      // The part of the window that follows the page in the tab chain.
      auto* side = new QPushButton(QStringLiteral("用户中心"));
      column->addWidget(side);
      window.show();
      QApplication::setActiveWindow(&window);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      const auto loading = [&] { return home ? homeView->model()->loading() || homeView->model()->retrying() : centre->model()->loading(); };
      ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(); }, 10000));
      LoadFailure* failure = home ? homeView->planFailure() : centre->failure();
      ASSERT_TRUE(failure->isVisible());
      auto* retry = failure->retryButton();

      subscribe = panelJson(kPanelRecord);
      if (byKeyboard) {
        retry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(retry, Qt::Key_Space);
      } else {
        QTest::mouseClick(retry, Qt::LeftButton);
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return !failure->isVisible() && !loading(); }, 10000));
      auto* copy = home ? nullptr : centre->findChild<QWidget*>(QStringLiteral("copyEmail"));
      if (copy) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() == copy; }, 10000)) << "the keyboard reached the cards";
      }
      QWidget* focused = window.focusWidget();
      ASSERT_TRUE(focused);
      EXPECT_NE(focused, side) << "the keyboard left the page";
      if (home) {
        EXPECT_TRUE(homeView->isAncestorOf(focused)) << focused->metaObject()->className();
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(focused)) << "Return there would press " << focused->objectName().toStdString();
      } else {
        EXPECT_EQ(focusShows(copy), byKeyboard) << "a ring where the keyboard pressed 重试, none after a click";
      }
    }
  }
}

}  // namespace
