/*
 * Checks the account home in three layers: the AccelHomeRules functions on JSON records,
 * AccelHomeModel on scripted steps, and AccelHomeView in a real window. The fixture's steps()
 * hands the model lambdas that read the fixture's fields when called, so a test changes the next
 * answer by assigning a field between loads. What the model does comes back through the recorded
 * toasts, status calls and counters. Time is a fixed now plus manual timers. The popup flag and
 * the providers outlive a single test, so they are reset or put back.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <stdexcept>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <map>

#include "account_views/home/home_model.h"
#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "await_task.h"
#include "cells/cell.h"
#include "common/completer.h"
#include "common/one_shot_timers.h"
#include "controller/app_controller.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "widgets/icons/network_picture.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/snackbar/snackbar.h"

namespace {

// A fixed present in Unix seconds, so that each expiry below is an exact distance from it and no
// case depends on the real clock.
constexpr long long kNow = 1'700'000'000;

// Taking a Json parameter makes the nested braces in the tables build a Json object first, which
// is then wrapped in the optional.
std::optional<Json> record(Json json) { return json; }

// An expiry of null or 0 means forever when there is a plan and no package when there is none.
// Otherwise the largest unit that fits is shown and the rest is dropped: 25 hours give 1 day, 5
// hours and 10 seconds give 5 hours, 30 seconds give 0 minutes. A future expiry needs no plan_id,
// and an expiry sent as a string is read as a number.
TEST(AccelHomeRules, ValidityText) {
  struct Case {
    std::optional<Json> subscription;
    QString text;
  };
  const std::vector<Case> cases{
      {std::nullopt, QStringLiteral("暂无套餐")},
      {record({{"plan_id", nullptr}}), QStringLiteral("暂无套餐")},
      {record({{"expired_at", 0}}), QStringLiteral("暂无套餐")},
      {record({{"expired_at", 0}, {"plan_id", 3}}), QStringLiteral("永久有效")},
      {record({{"expired_at", nullptr}, {"plan_id", 3}}), QStringLiteral("永久有效")},
      {record({{"expired_at", kNow - 1}, {"plan_id", 3}}), QStringLiteral("已过期")},
      {record({{"expired_at", kNow + 59 * 60}}), QStringLiteral("有效期还剩 59 分钟")},
      {record({{"expired_at", kNow + 25 * 3600}}), QStringLiteral("有效期还剩 1 天")},
      {record({{"expired_at", kNow + 5 * 3600 + 10}}), QStringLiteral("有效期还剩 5 小时")},
      {record({{"expired_at", kNow + 30}}), QStringLiteral("有效期还剩 0 分钟")},
      {record({{"expired_at", std::to_string(kNow + 3 * 86400)}}), QStringLiteral("有效期还剩 3 天")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subscription ? c.subscription->dump() : "none");
    EXPECT_EQ(AccelHomeRules::formatExpireText(c.subscription, kNow), c.text);
  }
}

// With the first argument false the prompt wins even over a given name; with it true, a missing
// name and an empty one both read as automatic.
TEST(AccelHomeRules, NodeLabel) {
  EXPECT_EQ(AccelHomeRules::nodeLabel(false, QStringLiteral("HK")), QStringLiteral("点击选择接入点"));
  EXPECT_EQ(AccelHomeRules::nodeLabel(true, std::nullopt), QStringLiteral("自动选择"));
  EXPECT_EQ(AccelHomeRules::nodeLabel(true, QString()), QStringLiteral("自动选择"));
  EXPECT_EQ(AccelHomeRules::nodeLabel(true, QStringLiteral("HK 01")), QStringLiteral("HK 01"));
}

TEST(AccelHomeRules, RemainingTraffic) {
  struct Case {
    std::optional<Json> subscription;
    QString text;
  };
  const std::vector<Case> cases{
      {std::nullopt, QStringLiteral("0 GB")},
      {record({{"u", 1}, {"d", 1}}), QStringLiteral("0 GB")},
      {record({{"transfer_enable", 100}, {"u", 200}, {"d", 0}}), QStringLiteral("0 GB")},
      {record({{"transfer_enable", 1'610'612'736LL + 30}, {"u", 10}, {"d", 20}}), QStringLiteral("1.5 GB")},
      {record({{"transfer_enable", 1}}), QStringLiteral("0.0 GB")},
      {record({{"transfer_enable", 107'374'182'400LL}, {"u", nullptr}, {"d", "x"}}), QStringLiteral("100.0 GB")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subscription ? c.subscription->dump() : "none");
    EXPECT_EQ(AccelHomeRules::formatBytes(AccelHomeRules::remainingTraffic(c.subscription)), c.text);
  }
}

// The expiry is looked at before the plan: a future one is enough alone, a passed one refuses even
// with a plan, and 0 leaves the decision to plan_id, where null is the same as absent.
TEST(AccelHomeRules, ValidPlan) {
  struct Case {
    std::optional<Json> subscription;
    bool valid;
  };
  const std::vector<Case> cases{
      {std::nullopt, false},
      {record(Json::object()), false},
      {record({{"plan_id", nullptr}}), false},
      {record({{"plan_id", 0}}), true},  // present counts, whatever its value
      {record({{"expired_at", kNow + 60}}), true},
      {record({{"expired_at", 0}, {"plan_id", 2}}), true},
      {record({{"expired_at", 0}}), false},
      // A plan whose expiry has passed no longer starts the proxy.
      {record({{"expired_at", kNow - 60}, {"plan_id", 2}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subscription ? c.subscription->dump() : "none");
    EXPECT_EQ(AccelHomeRules::hasValidPlan(c.subscription, kNow), c.valid);
  }
}

ApiResponse homeModelTestOk(Json data) {
  ApiResponse response;
  response.success = true;
  response.statusCode = 200;
  response.data = std::move(data);
  return response;
}

// The success flag is left at its default, which the tests rely on to be read as a failure.
ApiResponse failed() {
  ApiResponse response;
  response.message = QStringLiteral("network");
  return response;
}

// Only a show of 1 puts a notice on the page in these tests; 0 and 2 both serve as hidden ones.
Json notice(const char* title, int show, Json tags = Json::array()) {
  return Json{{"title", title}, {"content", "<p>x</p>"}, {"tags", std::move(tags)}, {"show", show}};
}

// A home model on scripted panel answers and a manual clock.
TEST(AccelHomeNotice, TheBodyShowsThePictureAboveTheTextOnlyWhenItLoads) {
  // Holds the reply callback of each fetch by its address, so that the test decides what a fetch
  // brings and when.
  std::map<QString, NetworkPicture::Reply> pending;
  // The fetcher is set for the whole NetworkPicture class and refers to a local map, so it has to
  // be taken out again before the test returns.
  NetworkPicture::setFetcher([&](const QUrl& url, NetworkPicture::Reply reply) { pending[url.toString()] = std::move(reply); });
  // A real PNG encoded in memory, so the picture goes through actual decoding without a file or a
  // network.
  const auto png = [] {
    QImage image(320, 160, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }();
  const QString address = QStringLiteral("https://i.example/notice.png");
  // Each case: the notice's picture address, the answer, whether a picture shows above the text.
  struct Case {
    std::optional<QString> imgUrl;
    // No value stands for a fetch that failed; bytes that are not an image stand for one that
    // succeeded with the wrong content.
    std::optional<QByteArray> answer;
    bool shown;
  } const cases[] = {
      {std::nullopt, std::nullopt, false},
      {QString(), std::nullopt, false},
      {QStringLiteral("   "), std::nullopt, false},
      {address, png, true},
      {address, std::nullopt, false},                  // cannot be fetched
      {address, QByteArray("<html>"), false},          // not a picture
      {QStringLiteral("file:///etc/hosts"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Drops the callbacks of the previous case, whose widgets are gone, so that a callback found
    // below belongs to this one.
    pending.clear();
    Notice notice;
    notice.title = QStringLiteral("t");
    notice.content = QStringLiteral("<p>正文 <a href=\"https://example.com\">链接</a></p>");
    notice.imgUrl = c.imgUrl;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Aligned to the top with a stretch below, the content starts at the window's upper edge, so
    // that a body at y 0 means nothing takes room above it.
    layout->addWidget(AccelHomeView::noticeContent(notice), 0, Qt::AlignTop);
    layout->addStretch();
    window.resize(400, 600);
    window.show();
    auto* body = window.findChild<QLabel*>(QStringLiteral("noticeBody"));
    ASSERT_NE(body, nullptr);
    // The content follows its link style.
    EXPECT_TRUE(body->text().startsWith(QStringLiteral("<style>"))) << body->text().toStdString();
    EXPECT_TRUE(body->text().endsWith(notice.content)) << body->text().toStdString();
    // Only the https address is ever answered. The cases with no address, a blank one or a file
    // address find no entry here and must show no picture without a reply.
    if (auto found = pending.find(address); found != pending.end()) found->second(c.answer);
    auto* picture = window.findChild<NetworkPicture*>(QStringLiteral("noticePicture"));
    const QString label = c.imgUrl.value_or(QStringLiteral("(none)"));
    // A picture widget that was never made and one that stays hidden both count as not shown, so
    // the view may do either.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picture != nullptr && picture->isVisible()) == c.shown; }, 5000))
        << label.toStdString();
    if (c.shown) {
      // Waits for the layout to settle first: the picture has to have a height and fill the text's
      // width before the positions can be compared.
      ASSERT_TRUE(QTest::qWaitFor([&] { return picture->height() > 0 && picture->width() == body->width(); }, 5000))
          << label.toStdString();
      EXPECT_GT(body->y(), picture->geometry().bottom()) << "the picture stands above the text";
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return body->y() == 0; }, 5000)) << label.toStdString();
    }
  }
  NetworkPicture::setFetcher(nullptr);
}

class AccelHomeModelTest : public ::testing::Test {
 protected:
  // The popup flag belongs to the class, not to a model, so one test's popup would silence the
  // next one's without a reset on both sides.
  void SetUp() override { AccelHomeModel::resetPopupForTesting(); }
  void TearDown() override { AccelHomeModel::resetPopupForTesting(); }

  // Each lambda refers to the fixture and reads its fields at the time of the call, not when the
  // steps are built. A test may therefore copy the result, replace single steps, and still steer
  // the others through the fields.
  AccelHomeSteps steps() {
    AccelHomeSteps s;
    s.getUserInfo = [this]() -> QCoro::Task<ApiResponse> {
      // The lambda is a coroutine because of its co_return, so the exception is kept in the task
      // and reaches the model where it awaits the answer.
      if (throwOnLoad) throw std::runtime_error("API 基础地址未配置");
      co_return homeModelTestOk(Json::object());
    };
    s.getSubscribe = [this]() -> QCoro::Task<ApiResponse> { co_return subscribe; };
    s.getNotices = [this]() -> QCoro::Task<ApiResponse> { co_return notices; };
    s.refreshSubscription = [this]() -> QCoro::Task<bool> {
      // Counted before the gate, so a test can tell that a refresh has begun while it is still
      // held there.
      ++refreshes;
      if (refreshGate) co_await refreshGate->future();
      if (refreshThrows) throw std::runtime_error("boom");
      co_return refreshResult;
    };
    s.notify = [this](const QString& text) { toasts.push_back(text); };
    s.updateStatus = [this](bool start) { statusCalls.push_back(start); };
    s.showNoPlan = [this] { ++noPlan; };
    s.showPlanUnknown = [this] { ++planUnknown; };
    s.hasSubscriptionProfile = [this] { return storedProfile; };
    s.now = [] { return kNow; };
    s.timers = &timers;
    return s;
  }

  // The default account has three days and 1073741824 unused bytes left, which read as 3 days and
  // "1.0 GB".
  ApiResponse subscribe = homeModelTestOk({{"plan_id", 1}, {"expired_at", kNow + 86400 * 3}, {"transfer_enable", 1'073'741'824LL}, {"u", 0}, {"d", 0}});
  ApiResponse notices = homeModelTestOk(Json::array({notice("one", 1), notice("hidden", 0)}));
  bool throwOnLoad = false;
  bool refreshResult = true;
  bool refreshThrows = false;
  // Empty, a refresh runs straight through; filled, it waits until the test completes the gate.
  std::optional<Completer<bool>> refreshGate;
  int refreshes = 0;
  std::vector<QString> toasts;
  std::vector<bool> statusCalls;
  int noPlan = 0;
  int planUnknown = 0;
  // With false, a start has to import the subscription first; with true, it can go ahead at once.
  bool storedProfile = false;
  // A member, so it outlives the models that the test bodies create and that hold a pointer to it.
  ManualTimers timers;
};

TEST_F(AccelHomeModelTest, LoadTakesTheRecordAndTheShownNotices) {
  AccelHomeModel model(steps());
  // A model counts as loading from its construction, before any load has been asked for.
  EXPECT_TRUE(model.loading());
  awaitTask(model.loadUserData());
  EXPECT_FALSE(model.loading());
  EXPECT_EQ(model.expireText(), QStringLiteral("有效期还剩 3 天"));
  EXPECT_EQ(model.remainingTrafficText(), QStringLiteral("1.0 GB"));
  // The notice with show 0 is left out, so one of the two remains.
  ASSERT_EQ(model.notices().size(), 1u);
  EXPECT_EQ(model.notices()[0].title, QStringLiteral("one"));

  // Failed answers keep what was there.
  subscribe = failed();
  notices = failed();
  awaitTask(model.loadUserData());
  EXPECT_EQ(model.expireText(), QStringLiteral("有效期还剩 3 天"));
  EXPECT_EQ(model.notices().size(), 1u);

  // Notice data that is no list empties the banner.
  notices = homeModelTestOk(Json{{"not", "a list"}});
  awaitTask(model.loadUserData());
  EXPECT_TRUE(model.notices().empty());
}

// The subscription is taken before the notices are read, and the notices replace the old ones only
// as a whole: the good element "new" ahead of the 5 is not kept either.
TEST_F(AccelHomeModelTest, AFailingLoadKeepsWhatItHadAndSkipsTheRefresh) {
  AccelHomeModel model(steps());
  awaitTask(model.loadUserData());
  // A notice element that is no object ends the load.
  notices = homeModelTestOk(Json::array({notice("new", 1), 5}));
  subscribe = homeModelTestOk({{"plan_id", nullptr}});
  // The load stops at the bad element, so it reaches no refresh and raises no toast.
  awaitTask(model.loadUserData(true, false));
  EXPECT_EQ(model.expireText(), QStringLiteral("暂无套餐"));  // taken before the bad element
  EXPECT_EQ(model.notices().size(), 1u);
  EXPECT_EQ(model.notices()[0].title, QStringLiteral("one"));
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(toasts.empty());

  // The very first step now fails. The exception must not leave the load, and the loading flag
  // must still be cleared, or the page would wait for good.
  throwOnLoad = true;
  awaitTask(model.loadUserData());
  EXPECT_FALSE(model.loading());
}

// The first notice that is both shown and tagged is chosen: "plain" has no tag and "hidden popup"
// has show 2, so "popup" is picked and "second popup" never follows it.
TEST_F(AccelHomeModelTest, PopupNoticeOncePerProcess) {
  notices = homeModelTestOk(Json::array({notice("plain", 1), notice("hidden popup", 2, {"弹窗"}), notice("popup", 1, {"弹窗"}),
                            notice("second popup", 1, {"弹窗"})}));
  std::vector<QString> shown;
  {
    AccelHomeModel model(steps());
    QObject::connect(&model, &AccelHomeModel::popupNotice, [&](const Notice& n) { shown.push_back(n.title); });
    awaitTask(model.loadUserData());
    // The flag is already set when the load ends, half a second before the signal is sent.
    EXPECT_TRUE(AccelHomeModel::popupShown());
    // The delay is 500 ms: nothing at 499, the signal with the next millisecond.
    timers.advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(shown.empty());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("popup")});
    // A later load does not show it again.
    awaitTask(model.loadUserData());
    // Twice the delay, so a second popup would have had time to appear.
    timers.advance(std::chrono::milliseconds(1000));
  }
  // Nor does a new visit of the page.
  AccelHomeModel again(steps());
  QObject::connect(&again, &AccelHomeModel::popupNotice, [&](const Notice& n) { shown.push_back(n.title); });
  awaitTask(again.loadUserData());
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(shown.size(), 1u);
}

// The page goes 200 ms into the 500 ms delay and its timer must go with it. The load had already
// used up the popup for this process, so the second visit shows none either and the count stays 0.
TEST_F(AccelHomeModelTest, APageLeftWithinTheDelayNeverShowsThePopup) {
  notices = homeModelTestOk(Json::array({notice("popup", 1, {"弹窗"})}));
  int shown = 0;
  {
    AccelHomeModel model(steps());
    QObject::connect(&model, &AccelHomeModel::popupNotice, [&] { ++shown; });
    awaitTask(model.loadUserData());
    timers.advance(std::chrono::milliseconds(200));
  }
  timers.advance(std::chrono::milliseconds(1000));
  AccelHomeModel again(steps());
  QObject::connect(&again, &AccelHomeModel::popupNotice, [&] { ++shown; });
  awaitTask(again.loadUserData());
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(shown, 0);
}

TEST_F(AccelHomeModelTest, RefreshReportsItsOutcomeOnceAtATime) {
  struct Case {
    bool result;
    bool throws;
    QString toast;
  };
  // Each outcome gets a model of its own and exactly one toast. A refresh that returns false gives
  // the plain failure text; one that throws adds the exception's text to it.
  for (const auto& c : {Case{true, false, QStringLiteral("订阅节点已更新")}, Case{false, false, QStringLiteral("订阅节点更新失败")},
                        Case{false, true, QStringLiteral("订阅节点更新失败: boom")}}) {
    SCOPED_TRACE(c.toast.toStdString());
    toasts.clear();
    refreshResult = c.result;
    refreshThrows = c.throws;
    AccelHomeModel model(steps());
    awaitTask(model.loadUserData());
    awaitTask(model.handleRefreshSubscription());
    EXPECT_EQ(toasts, std::vector<QString>{c.toast});
    EXPECT_FALSE(model.refreshing());
    EXPECT_FALSE(model.loading());
  }

  refreshThrows = false;
  // From here on a refresh stops at the gate, which lets the test look at the model while one is
  // running.
  refreshGate.emplace();
  refreshes = 0;
  AccelHomeModel model(steps());
  awaitTask(model.loadUserData());
  // Not awaited yet, as the task cannot finish before the gate opens.
  auto first = model.handleRefreshSubscription();
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 1; }, 5000));
  EXPECT_TRUE(model.refreshing());
  EXPECT_FALSE(model.loading());  // the content stays on screen
  // This call has to return at once: if it started or joined a refresh, the await would hang on
  // the gate that only the next line opens.
  awaitTask(model.handleRefreshSubscription());  // ignored while one runs
  refreshGate->complete(true);
  awaitTask(first);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(model.refreshing());
}

// The argument says whether the proxy runs now, and the step gets the state wanted next: a tap
// with true calls updateStatus(false), one with false asks for a start.
TEST_F(AccelHomeModelTest, PowerTap) {
  AccelHomeModel model(steps());
  // Before any record the plan is not known: no purchase is asked for, and
  // without a stored subscription nothing starts.
  model.handlePowerTap(false);
  EXPECT_EQ(noPlan, 0);
  EXPECT_EQ(planUnknown, 1);
  model.handlePowerTap(true);
  EXPECT_EQ(statusCalls, std::vector<bool>{false});
  awaitTask(model.loadUserData());
  storedProfile = true;
  model.handlePowerTap(false);
  EXPECT_EQ(statusCalls, (std::vector<bool>{false, true}));
  EXPECT_EQ(noPlan, 0);
  // A record that says there is no plan asks for one.
  subscribe = homeModelTestOk({{"plan_id", nullptr}});
  AccelHomeModel without(steps());
  awaitTask(without.loadUserData());
  without.handlePowerTap(false);
  EXPECT_EQ(noPlan, 1);
  // Still the two calls from before: the tap without a plan reached no status call.
  EXPECT_EQ(statusCalls.size(), 2u);
}

// A valid plan with no subscription profile stored: the press imports the
// account's subscription first and starts with it. A failed import starts
// nothing and says the nodes could not be loaded; a press while the import
// runs calls the start off.
TEST_F(AccelHomeModelTest, WithAPlanAndNoStoredSubscriptionThePressImportsItFirst) {
  int unavailable = 0;
  AccelHomeSteps s = steps();
  // The shared steps leave this one unset, so the test adds its own counter.
  s.showNodesUnavailable = [&unavailable] { ++unavailable; };
  s.refreshSubscription = [this]() -> QCoro::Task<bool> {
    ++refreshes;
    if (refreshGate) co_await refreshGate->future();
    // A successful import leaves a stored profile behind, which is what the model looks for before
    // it starts.
    if (refreshResult) storedProfile = true;
    co_return refreshResult;
  };
  AccelHomeModel model(s);
  awaitTask(model.loadUserData());
  ASSERT_TRUE(model.hasValidPlan());

  refreshResult = false;
  model.handlePowerTap(false);
  // The import is a coroutine that the press does not wait for, so its outcome is awaited through
  // the counter.
  ASSERT_TRUE(QTest::qWaitFor([&] { return unavailable == 1; }, 5000));
  EXPECT_TRUE(statusCalls.empty()) << "a start without nodes";
  EXPECT_FALSE(model.importing());

  refreshResult = true;
  refreshGate.emplace();
  // The gate keeps this import open, so the second press falls in the middle of it.
  model.handlePowerTap(false);
  ASSERT_TRUE(model.importing());
  // During an import this press only drops the pending start. No status call is recorded at all,
  // not even a stop, as nothing runs yet.
  model.handlePowerTap(true);
  EXPECT_FALSE(model.importing());
  refreshGate->complete(true);
  // Runs the event loop briefly, so that the released import can finish and a wrong start would
  // show up.
  QTest::qWait(20);
  EXPECT_TRUE(statusCalls.empty()) << "the start went on after the press that called it off";

  refreshGate.reset();
  // The import that was called off still ran to its end and stored a profile. Without this line
  // the next press would start directly and the import under test would be skipped.
  storedProfile = false;
  model.handlePowerTap(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !statusCalls.empty(); }, 5000));
  EXPECT_EQ(statusCalls, std::vector<bool>{true});
  // One failed import, one called off and one that led to the start; only the first reported
  // missing nodes.
  EXPECT_EQ(refreshes, 3);
  EXPECT_EQ(unavailable, 1);
}

// A slow panel: while the plan loads, a stored subscription profile shows the
// controls and the power button connects with it; the summary says the plan
// loads, never "暂无套餐". Without one the page waits for the plan.
TEST_F(AccelHomeModelTest, WhileThePlanLoadsAStoredSubscriptionShowsThePowerButton) {
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored subscription" : "none stored");
    storedProfile = stored;
    statusCalls.clear();
    // Declared before the window, so it is still there for as long as the view's load may wait on
    // it.
    Completer<bool> answer;
    AccelHomeSteps s = steps();
    s.getSubscribe = [&answer, this]() -> QCoro::Task<ApiResponse> {
      co_await answer.future();
      // A copy: co_return moves from an lvalue in this QCoro.
      co_return ApiResponse(subscribe);
    };
    QWidget window;
    window.resize(800, 700);
    auto* view = new AccelHomeView(s, &window);
    view->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(view->model()->loading());
    // The plan is still on its way here, so the stored profile alone decides whether the button is
    // there.
    EXPECT_EQ(view->powerButton()->isVisible(), stored);
    if (stored) {
      EXPECT_TRUE(view->planLoading()->isVisible());
      EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("expireText"))->isVisible()) << "a plan shown before it came";
      QTest::mouseClick(view->powerButton(), Qt::LeftButton);
      // The press starts at once, without waiting for the plan or importing anything.
      EXPECT_EQ(statusCalls, std::vector<bool>{true});
    }
    // Lets the subscription answer through; from here both cases have to end in the same full
    // page.
    answer.complete(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 5000));
    EXPECT_TRUE(view->powerButton()->isVisible());
    EXPECT_FALSE(view->planLoading()->isVisible());
    EXPECT_EQ(view->expireText(), QStringLiteral("有效期还剩 3 天"));
  }
}

// The home's own no-plan snackbar: shown for its longer time, its action
// switches the shell to the plans page and starts nothing.
TEST_F(AccelHomeModelTest, WithoutAPlanThePowerButtonOffersThePlansPage) {
  AppController controller;
  // The controller, the page label and the frame clock are shared by the whole process, so their
  // former state is kept and put back at the end.
  QObject* const previous = globalState().appController();
  globalState().setAppController(&controller);
  const PageLabel page = cells::read(currentPageLabelProvider());
  // Starts from the home page, so that the change to the plans page can be seen.
  currentPageLabelProvider().set(PageLabel::home);
  // With the clock in manual mode the snackbar's fade and display time move only by pump, however
  // slow the machine is.
  frameClock().setManual(true);
  subscribe = homeModelTestOk({{"plan_id", nullptr}});
  AccelHomeSteps s = steps();
  // Without this step the view answers with its own snackbar, which is the thing tested here.
  s.showNoPlan = {};
  QWidget window;
  window.resize(800, 700);
  auto* view = new AccelHomeView(s, &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 10000));

  QTest::mouseClick(view->powerButton(), Qt::LeftButton);
  // A QPointer turns null when the snackbar is deleted, so the check after the pump tells whether
  // it is still there.
  QPointer<Snackbar> bar = shownSnackbar(view);
  ASSERT_FALSE(bar.isNull());
  EXPECT_EQ(bar->text(), QStringLiteral("当前没有可用套餐，请先购买套餐"));
  ASSERT_NE(bar->actionButton(), nullptr);
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("去购买"));
  // Runs through the fade-in and all but the last 100 ms of the long display time, just short of
  // the moment it would leave.
  frameClock().pump(metrics::kSnackbarFadeIn.count() + metrics::kSnackbarLongDuration.count() - 100);
  ASSERT_FALSE(bar.isNull()) << "stays for its five seconds";
  QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::plans);
  EXPECT_TRUE(statusCalls.empty());

  frameClock().setManual(false);
  // The controller is a local object, so the global pointer must stop naming it before the test
  // returns.
  globalState().setAppController(previous);
  currentPageLabelProvider().set(page);
}

// The node card reads the first group's selection for as long as the home is
// shown: a pick on the proxies page reaches it without building the home again.
TEST_F(AccelHomeModelTest, TheNodeCardFollowsThePick) {
  // These providers are shared by the process; their values are kept so that later tests find them
  // as they were.
  const auto groups = groupsProvider().value();
  const auto profiles = profilesProvider().value();
  const auto profileId = currentProfileIdProvider().value();
  const auto config = patchKarvoConfigProvider().value();
  // Fixes the mode, so that the label does not depend on what was set before.
  patchKarvoConfigProvider().update([](KarvoConfig c) {
    c.mode = Mode::rule;
    return c;
  });
  groupsProvider().set({Group::fromJson(Json::parse(R"({"type": "Selector", "name": "Proxy", "hidden": false,
      "all": [{"name": "HK 01", "type": "Shadowsocks"}, {"name": "JP 02", "type": "Shadowsocks"}]})"))});
  Profile profile;
  profile.id = QStringLiteral("home-node");
  // Picks are kept per profile under the group's name, so the key has to match the group "Proxy"
  // set above.
  profile.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("HK 01")}};
  profilesProvider().set({profile});
  // The pick is read from the current profile, so the new one has to be made current as well.
  currentProfileIdProvider().set(profile.id);

  QWidget window;
  auto* view = new AccelHomeView(steps(), &window);
  EXPECT_EQ(view->nodeLabel(), QStringLiteral("HK 01"));
  profile.selectedMap[QStringLiteral("Proxy")] = QStringLiteral("JP 02");
  // Changing the local profile alone reaches nobody; setting the list again is what tells the
  // card.
  profilesProvider().set({profile});
  EXPECT_EQ(view->nodeLabel(), QStringLiteral("JP 02")) << "the card still names the pick it was built with";
  profile.selectedMap.clear();
  profilesProvider().set({profile});
  // With no entry for the group, the label falls back to automatic and not to the last name.
  EXPECT_EQ(view->nodeLabel(), QStringLiteral("自动选择"));

  // Deleted before the providers are put back, so the card does not react to the restored values.
  // Deleting a child also takes it off its parent, so the window does not delete it twice.
  delete view;
  currentProfileIdProvider().set(profileId);
  profilesProvider().set(profiles);
  groupsProvider().set(groups);
  patchKarvoConfigProvider().set(config);
}

}  // namespace
