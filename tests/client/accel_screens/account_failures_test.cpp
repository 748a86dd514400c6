// Every account page against every failure the panel can give, as the user
// meets it: the page opened from the user centre while one of its panel calls
// fails. What the answer would have fed shows "加载失败" with a reason in the
// account's Chinese and 重试, never an empty list, "0 B" or "¥0.00" as if the
// panel had said so; the back arrow leads back to the user centre, where
// logout and the tools are; and 重试, once the panel answers, shows the page.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <set>

#include "account/api/api_client.h"
#include "account/config/app_config_service.h"
#include "accel/accel_support.h"
#include "account_views/invite/invite_view.h"
#include "account_views/orders/orders_view.h"
#include "account_views/plans/plan_card.h"
#include "account_views/plans/plans_view.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_views/ticket/tickets_view.h"
#include "account_views/traffic/traffic_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_views/wallet/deposit_order_page.h"
#include "account_views/wallet/wallet_view.h"
#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/page_bar.h"
#include "common/detached.h"
#include "centre_on_panel.h"
#include "fake_http_server.h"
#include "views/tools/tool_pages.h"
#include "widgets/icons/icon.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/route.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/snackbar/snackbar.h"

namespace {

using namespace std::chrono_literals;

// Milliseconds, as an upper limit: qWaitFor returns as soon as its condition holds, so only a
// failing check takes this long. It has to stay well above kNoAnswer, since the unanswered case
// shows its failure only after that silence.
constexpr int kWait = 20000;
// A call the panel leaves unanswered fails after this long without a byte.
constexpr auto kNoAnswer = 2000ms;

fake::Response json(Json body, int status = 200) {
  return fake::Response{status, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
}
// Wraps data as the panel's successful answer. Its message is 操作成功 whatever the data is, which
// lets the tests notice a page that shows this message as the reason for a failure.
fake::Response envelope(Json data) {
  return json(Json{{"status", "success"}, {"message", "操作成功"}, {"data", std::move(data)}});
}

// The panel's good answers, by path ("?id" marks a ticket's own fetch).
fake::Response goodAnswer(const QByteArray& call) {
  // Taken anew for each call, so the records carry a current time and no fixed date can age out of
  // a page's range.
  const long long now = QDateTime::currentSecsSinceEpoch();
  if (call == "/user/getSubscribe")
    return envelope(Json{{"email", "a@b.c"}, {"plan_id", 1}, {"plan", {{"name", "Pro"}}}, {"transfer_enable", 1LL << 34}});
  if (call == "/user/comm/config")
    return envelope(Json{{"currency_symbol", "¥"}, {"withdraw_methods", {"支付宝"}}, {"withdraw_close", 0}});
  if (call == "/user/ticket/fetch")
    return envelope(Json::array({Json{{"id", 1}, {"subject", "无法连接"}, {"status", 0}, {"level", 1}, {"updated_at", now}}}));
  // The conversation has a key of its own, so a test can fail it while the ticket list, which has
  // to load first, still answers.
  if (call == "/user/ticket/fetch?id")
    return envelope(Json{{"id", 1}, {"status", 0}, {"message", {{{"is_me", 1}, {"message", "节点都超时"}}}}});
  if (call == "/user/stat/getTrafficLog")
    return envelope(Json::array({Json{{"record_at", now}, {"u", 3LL << 30}, {"d", 5LL << 30}}}));
  if (call == "/user/order/fetch")
    return envelope(Json::array({Json{{"trade_no", "T1"}, {"status", 3}, {"type", 1}, {"plan", {{"name", "Pro"}}},
                                      {"total_amount", 1990}, {"created_at", now}}}));
  // The amount is in hundredths: 1234 is what walletShows expects to read as ¥12.34.
  if (call == "/user/info") return envelope(Json{{"balance", 1234}, {"auto_renewal", 0}});
  // The fifth entry of stat, 500, is the one inviteShows reads as figure 4, shown as ¥5.00.
  if (call == "/user/invite/fetch") return envelope(Json{{"codes", {{{"code", "INV42"}, {"pv", 3}}}}, {"stat", {2, 300, 100, 10, 500}}});
  if (call == "/user/invite/details")
    return envelope(Json{{"total", 1}, {"data", {{{"order_amount", 1990}, {"get_amount", 199}, {"trade_no", "R1"}}}}});
  if (call == "/user/plan/fetch")
    return envelope(Json::array({Json{{"id", 1}, {"name", "Pro"}, {"month_price", 1990}, {"transfer_enable", 100}}}));
  if (call == "/user/order/getPaymentMethod") return envelope(Json::array({Json{{"id", 7}, {"name", "支付宝"}}}));
  // Status 1 is the one the deposit page words as 开通中. It is not 待支付, which statesAFact counts as
  // a claim no answer made.
  if (call == "/user/order/detail") return envelope(Json{{"status", 1}, {"total_amount", 5000}});
  // A path not listed above gets a 404, so a page that starts to use a new call needs a good
  // answer here before its retry can succeed.
  return json(Json{{"message", "未知接口"}}, 404);
}

struct Failure {
  const char* name;
  fake::Response response;
};

// The ways a call can go wrong: a plain-text server error, a refused login, a web page sent with
// status 200, a well-formed success whose data is a string where the pages expect an object or a
// list, and silence. The third and fourth carry status 200, so the status alone does not give them
// away.
const Failure kFailures[] = {
    {"http500", fake::Response{500, {{"Content-Type", "text/plain"}}, "Internal Server Error"}},
    {"http401", json(Json{{"message", "未登录或登陆已过期"}}, 401)},
    {"html200", fake::Response{200, {{"Content-Type", "text/html"}}, "<html><body><h1>Welcome</h1></body></html>"}},
    {"wrongData", envelope("unexpected")},
    {"noAnswer", fake::Response{.hang = true}},
};

// Texts that state a fact no answer gave.
bool statesAFact(const QString& text) {
  // These are compared with the whole trimmed text, so a longer sentence that merely contains one
  // of them does not count.
  static const QStringList facts{
      QStringLiteral("暂无工单"), QStringLiteral("暂无流量记录"), QStringLiteral("暂无订单记录"), QStringLiteral("暂无邀请码"),
      QStringLiteral("暂无邀请记录"), QStringLiteral("暂无消息"), QStringLiteral("暂无套餐"), QStringLiteral("暂无可用支付方式"),
      QStringLiteral("加载中..."), QStringLiteral("加载支付方式中..."), QStringLiteral("操作成功"), QStringLiteral("提现关闭"),
      QStringLiteral("待支付")};
  // Matches a zero amount that ends the text and follows its start, a blank or a currency sign, or
  // ¥0.00 anywhere. "0 B" and "已用 0 KB" match; "10 GB" does not, because its 0 follows a digit,
  // and neither does "¥12.34".
  static const QRegularExpression zero(QStringLiteral("(^|\\s|[¥$])0(\\.00)? ?(B|KB|MB|GB|TB)?$|¥0\\.00"));
  return facts.contains(text.trimmed()) || zero.match(text.trimmed()).hasMatch();
}

// The texts shown under `root`: labels and buttons that are visible.
QStringList shownTexts(QWidget* root) {
  // Hidden widgets are skipped, since a page may keep an empty-list label built without showing
  // it. The result also serves as the message of failed waits, to tell what was on screen instead.
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  for (auto* button : root->findChildren<AccountButton*>())
    if (button->isVisible() && !button->text().isEmpty()) texts << button->text();
  return texts;
}

// A null root gives an empty list, so this can be polled while no page is on top. Callers wait for
// a non-empty list before they take its front.
std::vector<LoadFailure*> shownFailures(QWidget* root) {
  std::vector<LoadFailure*> shown;
  if (!root) return shown;
  for (auto* failure : root->findChildren<LoadFailure*>())
    if (failure->isVisible()) shown.push_back(failure);
  return shown;
}

// One character from U+4E00 to U+9FFF is enough: "HTTP 500 错误" passes and "Internal Server Error"
// does not. Chinese punctuation such as U+FF0C lies outside the range and does not count.
bool hasCjk(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// PageCase holds functions that take the fixture, and the fixture is parameterized over PageCase;
// declaring the class first breaks that circle.
class AccountFailures;

// GoogleTest finds this overload by the argument's type and prints the name; otherwise a failed
// case would list the raw bytes of the struct.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// One page and the calls that break it. The test counts requests for the first entry of failing,
// so the list must not be empty. With backArrow set, open runs twice in one test, the second time
// after the back arrow, so it has to work from the user centre each time.
struct PageCase {
  const char* name;
  // The calls that fail, by path ("?id": a ticket's own fetch).
  std::vector<QByteArray> failing;
  // Opens the page over the user centre; false when it could not.
  bool (*open)(AccountFailures&);
  // The page shows what the panel answered.
  bool (*shows)(QWidget* top);
  // Pushed above the user centre with a back arrow (the plan shop is a page of the shell).
  bool backArrow = true;
};

void PrintTo(const PageCase& page, std::ostream* out) { *out << page.name; }

// Plays the panel for the page under test. Each request is counted and then answered with the
// failure of the current parameter if its key is in failing_, or with goodAnswer if not. The test
// changes failing_ while the server runs, and the next request already follows the change.
class AccountFailures : public ::testing::TestWithParam<std::tuple<PageCase, Failure>>,
                        public accel_test::CentreOnPanel {
 protected:
  // failing_ is still empty here, so the user centre itself opens on good answers; the test body
  // adds the failing calls afterwards.
  void SetUp() override {
    ApiClient::instance().setLimits({kNoAnswer, 4 * kNoAnswer});
    openCentre(
        [this](const QByteArray& call) {
          // Counted before the answer is chosen, so failed requests count too and a retry shows as
          // a higher number whatever comes back.
          ++asked_[call];
          if (failing_.count(call)) return std::get<Failure>(GetParam()).response;
          return goodAnswer(call);
        },
        {900, 760});
  }
  void TearDown() override {
    closeCentre();
    // The client is one instance for the whole process, so the short limits would otherwise stay
    // in force for the tests that follow.
    ApiClient::instance().setLimits({30'000ms, 90'000ms});
  }

 public:
  // Looks the call up with find because operator[] would insert an entry, which a const method
  // cannot do; a call never made counts as 0.
  [[nodiscard]] int asked(const QByteArray& call) const {
    const auto found = asked_.find(call);
    return found == asked_.end() ? 0 : found->second;
  }

  std::set<QByteArray> failing_;

 private:
  std::map<QByteArray, int> asked_;
};

bool openTickets(AccountFailures& t) { return t.openFromCentre(QStringLiteral("我的工单")); }
// Goes through the list to the conversation: the list's own fetch succeeds in this case, its card
// is pressed, and mode 1 is the conversation. Waiting for detailLoading to end means the failed
// fetch is already over when this returns.
bool openTicket(AccountFailures& t) {
  if (!openTickets(t)) return false;
  QWidget* card = nullptr;
  // The card is looked up again on each poll because it exists only once the list has been
  // answered.
  if (!QTest::qWaitFor([&] { return (card = t.top()->findChild<QWidget*>(QStringLiteral("ticketCard"))) && card->isVisible(); }, kWait))
    return false;
  AccountFailures::press(card);
  auto* view = t.top()->findChild<TicketsView*>();
  return QTest::qWaitFor([&] { return view->mode() == 1 && !view->model()->detailLoading(); }, kWait);
}
bool openTraffic(AccountFailures& t) { return t.openFromCentre(QStringLiteral("流量明细")); }
bool openOrders(AccountFailures& t) { return t.openFromCentre(QStringLiteral("订单记录")); }
bool openWallet(AccountFailures& t) { return t.openFromCentre(QStringLiteral("我的钱包")); }
bool openInvite(AccountFailures& t) { return t.openFromCentre(QStringLiteral("邀请管理")); }
bool openInviteRecords(AccountFailures& t) {
  if (!openInvite(t)) return false;
  t.top()->findChild<InviteView*>()->showTab(1);
  return true;
}
// Pushes the order page directly, without a trip through the wallet, so only the order's own calls
// decide what it shows.
bool openDeposit(AccountFailures& t) {
  return t.pushPage(new DepositOrderPage(QStringLiteral("D1"), 5000, std::nullopt, {}));
}
bool openPlans(AccountFailures& t) { return t.pushPage(new PlansView(true)); }
// The plan list has to load before there is a button to press. The wait for the navigator's
// animation lets the sheet come to rest, so that a later press on its retry button does not aim at
// a moving target.
bool openPurchaseSheet(AccountFailures& t) {
  if (!openPlans(t)) return false;
  auto* plans = t.top()->findChild<PlansView*>();
  if (!QTest::qWaitFor([&] { return !plans->isLoading() && !plans->cards().empty(); }, kWait)) return false;
  AccountFailures::press(plans->cards().front()->subscribeButton());
  return QTest::qWaitFor([&] { return t.top()->findChild<PurchaseSheet*>() && !t.navigator->isAnimating(); }, kWait);
}

// Serves two cases, since the text needs both answers: 1234 from /user/info and the currency sign
// from /user/comm/config. The visibility check is separate because a label can hold the right text
// while the page hides it.
bool walletShows(QWidget* top) {
  auto* wallet = top->findChild<WalletView*>();
  return !wallet->isLoading() && wallet->findChild<QWidget*>(QStringLiteral("balanceText"))->isVisible() &&
         wallet->balanceText() == QStringLiteral("¥12.34");
}
// Like the wallet, joins two answers: the amount from the invite overview and the currency sign
// from the settings. The same condition therefore fits whichever of the two calls had failed.
bool inviteShows(QWidget* top) {
  auto* invite = top->findChild<InviteView*>();
  auto* available = invite->findChild<QWidget*>(QStringLiteral("figure4"));
  return !invite->model()->loading() && available->isVisible() && invite->figures().value(4) == QStringLiteral("¥5.00");
}

// Each row fails a single call and leaves the others good, so a page that needs several answers is
// tested once per answer, as the wallet and the invite page are. The rows that end in false skip
// the back arrow steps.
const PageCase kPages[] = {
    {"tickets", {"/user/ticket/fetch"}, openTickets,
     [](QWidget* top) { return !top->findChildren<QWidget*>(QStringLiteral("ticketCard")).isEmpty(); }},
    {"ticketConversation", {"/user/ticket/fetch?id"}, openTicket,
     [](QWidget* top) {
       auto* view = top->findChild<TicketsView*>();
       // The fetched message has is_me set to 1, which the view puts into words as the prefix 我.
       return view->conversation() == QStringList{QStringLiteral("我: 节点都超时")};
     }},
    {"traffic", {"/user/stat/getTrafficLog"}, openTraffic,
     [](QWidget* top) { return top->findChild<TrafficView*>()->rows().size() == 1; }},
    {"orders", {"/user/order/fetch"}, openOrders,
     [](QWidget* top) { return top->findChild<OrdersView*>()->cards().size() == 1; }},
    {"walletBalance", {"/user/info"}, openWallet,
     [](QWidget* top) { return walletShows(top); }},
    {"walletCurrency", {"/user/comm/config"}, openWallet,
     [](QWidget* top) { return walletShows(top); }},
    {"inviteOverview", {"/user/invite/fetch"}, openInvite,
     [](QWidget* top) { return inviteShows(top); }},
    {"inviteSettings", {"/user/comm/config"}, openInvite,
     [](QWidget* top) { return inviteShows(top); }},
    {"inviteRecords", {"/user/invite/details"}, openInviteRecords,
     [](QWidget* top) { return !top->findChildren<QWidget*>(QStringLiteral("recordRow")).isEmpty(); }},
    {"depositOrder", {"/user/order/detail"}, openDeposit,
     [](QWidget* top) {
       auto* page = top->findChild<DepositOrderPage*>();
       // The text alone would not do: the label also has to be visible, so a status kept behind
       // the failure does not pass.
       return !page->isLoading() && page->statusText() == QStringLiteral("开通中") &&
              page->findChild<QWidget*>(QStringLiteral("depositStatus"))->isVisible();
     }},
    {"depositMethods", {"/user/order/getPaymentMethod"}, openDeposit,
     [](QWidget* top) {
       auto* page = top->findChild<DepositOrderPage*>();
       return !page->isLoading() && page->methodTiles().size() == 1 && page->methodTiles().front()->isVisible();
     }},
    {"plans", {"/user/plan/fetch"}, openPlans,
     [](QWidget* top) { return top->findChild<PlansView*>()->cards().size() == 1; }, false},
    {"purchaseMethods", {"/user/order/getPaymentMethod"}, openPurchaseSheet,
     [](QWidget* top) { return top->findChild<PurchaseSheet*>()->selectedMethodId() == 7; }, false},
};

// Goes through one page and one failure in three stages: the failure is shown with a reason and no
// invented facts, the back arrow leads to the user centre and the page opens again, and the retry
// button brings the page up once the panel answers.
TEST_P(AccountFailures, ShowsTheFailureWithRetryKeepsTheWayBackAndRetryShowsThePage) {
  const auto& [page, failure] = GetParam();
  // Has to come before open, because opening the page is what sends the calls.
  for (const auto& call : page.failing) failing_.insert(call);
  ASSERT_TRUE(page.open(*this)) << "the page opens";

  // What the failing call feeds shows the failure with its reason and 重试; nothing states a fact.
  const auto failed = [&] {
    // Laid out with room for its button, as the user sees it.
    const auto shown = shownFailures(top());
    return !shown.empty() && !shown.front()->reason().isEmpty() && shown.front()->retryButton()->height() > 0;
  };
  ASSERT_TRUE(QTest::qWaitFor(failed, kWait)) << shownTexts(top()).join(QStringLiteral(" | ")).toStdString();
  auto* shown = shownFailures(top()).front();
  EXPECT_TRUE(shown->retryButton()->isVisible());
  EXPECT_EQ(shown->retryButton()->text(), QStringLiteral("重试"));
  EXPECT_TRUE(hasCjk(shown->reason())) << "a reason in the account's language: " << shown->reason().toStdString();
  EXPECT_NE(shown->reason(), QStringLiteral("操作成功")) << "never the panel's success message";
  // The names are char pointers, so comparing them directly would compare addresses; the
  // string_view compares the characters.
  if (std::string_view(failure.name) == "wrongData") {
    EXPECT_EQ(shown->reason(), QStringLiteral("数据格式错误"));
  }
  for (const QString& text : shownTexts(top())) EXPECT_FALSE(statesAFact(text)) << "shown as a fact: " << text.toStdString();
  if (std::string_view(page.name) == "plans") {
    // The plan shop keeps its title over the failure.
    QWidget* heading = nullptr;
    // More than one heading may exist at a time, so the visible one is picked.
    for (auto* candidate : top()->findChildren<QWidget*>(QStringLiteral("plansHeading")))
      if (candidate->isVisible()) heading = candidate;
    ASSERT_TRUE(heading) << "the failure came without the page's title";
    EXPECT_TRUE(shownTexts(heading).contains(QStringLiteral("套餐商城")));
  }

  if (page.backArrow) {
    // The back arrow works while the page fails: the user centre, with logout and the tools.
    if (auto* view = top()->findChild<TicketsView*>(); view && view->mode() == 1) {
      // The conversation's arrow leads to the list, whose arrow leads to the user centre.
      press(top()->findChild<QAbstractButton*>(QStringLiteral("backToList")));
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->mode() == 0; }, kWait));
    }
    // A page has its arrow either in an AccelPageBar or in a CommonScaffold, so both are searched
    // and only a visible button is taken.
    QAbstractButton* back = nullptr;
    for (auto* bar : top()->findChildren<AccelPageBar*>())
      if (bar->backButton()->isVisible()) back = bar->backButton();
    for (auto* scaffold : top()->findChildren<CommonScaffold*>())
      if (auto* button = qobject_cast<QAbstractButton*>(scaffold->backButton()); button && button->isVisible()) back = button;
    ASSERT_NE(back, nullptr) << "a back arrow on the failing page";
    press(back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAt(1) && centre->isVisible(); }, kWait));
    auto* logout = centre->findChild<QWidget*>(QStringLiteral("logout"));
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->isVisible());
    EXPECT_TRUE(centre->tile(QStringLiteral("工具箱"))->isVisible());
    // Going back left the page, so it is opened anew. failing_ is unchanged, so the page fails
    // again, and the failure found earlier must no longer be used.
    ASSERT_TRUE(page.open(*this)) << "the page opens again";
    ASSERT_TRUE(QTest::qWaitFor(failed, kWait));
  }

  // Once the panel answers, 重试 shows the page.
  const int before = asked(page.failing.front());
  // Has to happen before the press: the panel picks its answer when the request arrives, and the
  // retry would otherwise fail as well.
  failing_.clear();
  auto* retry = shownFailures(top()).front()->retryButton();
  press(retry);
  // Waiting first for the request and then for the page tells a button that asks nothing from a
  // page that does not show its answer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked(page.failing.front()) > before; }, kWait)) << "重试 asks again";
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownFailures(top()).empty() && page.shows(top()); }, kWait))
      << shownTexts(top()).join(QStringLiteral(" | ")).toStdString();
}

// Runs every page against every failure, 13 * 5 = 65 tests, named like walletBalance_http401.
// GoogleTest wants letters, digits and underscores in these names, so a new row's name must keep
// to them.
INSTANTIATE_TEST_SUITE_P(Pages, AccountFailures, ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kFailures)),
                         [](const auto& info) {
                           return std::string(std::get<PageCase>(info.param).name) + "_" +
                                  std::get<Failure>(info.param).name;
                         });

}  // namespace

namespace {

// A failed reload of the plan shop (its pull, or a return to the page) keeps
// the plans on screen and says 刷新失败, as the other pages do; only a page
// that never had them shows the failure in their place.
TEST(AccountReloads, APlanShopReloadThatFailsKeepsThePlansAndSaysSo) {
  accel_test::resetModule();
  bool failing = false;
  fake::HttpServer panel([&](const fake::Request& request) {
    // Only the path is used as the key and the query is dropped, which is enough here because no
    // ticket conversation is fetched.
    const QByteArray call = QUrl(QString::fromLatin1(request.target)).path().toLatin1();
    // The message in the body is what has to reappear after 刷新失败 in the snackbar.
    if (failing && call == "/user/plan/fetch") return json(Json{{"status", "fail"}, {"message", "服务器繁忙"}}, 500);
    return goodAnswer(call);
  });
  AppConfig config;
  config.domain = {panel.url(QString()).toString()};
  // The address has to be in place before the view is built, since the view starts its first load
  // without being told to.
  AppConfigService::setConfigForTesting(config);
  QWidget window;
  window.resize(900, 760);
  auto* plans = new PlansView(true, &window);
  plans->resize(window.size());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plans->isLoading() && plans->cards().size() == 1; }, kWait));
  // A QPointer turns null when its widget is deleted, so the later check also catches a reload
  // that throws the cards away and builds equal ones.
  QPointer<PlanCard> card = plans->cards().front();
  ASSERT_TRUE(card->isVisible());

  failing = true;
  // Starts the reload without waiting for it, so the next check sees the page while the request is
  // still under way.
  runDetached(plans->loadPlans(), QStringLiteral("test"));
  EXPECT_TRUE(card->isVisible()) << "the plans stay on screen while the reload runs";
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownSnackbar(plans) != nullptr; }, kWait));
  EXPECT_EQ(shownSnackbar(plans)->text(), QStringLiteral("刷新失败: 服务器繁忙"));
  EXPECT_FALSE(plans->isLoading());
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->isVisible());
  EXPECT_TRUE(shownFailures(&window).empty()) << shownTexts(&window).join(QStringLiteral(" | ")).toStdString();
  accel_test::resetModule();
}

// A load asked for while one runs starts none: the second ends at once and the
// panel is asked once (a missing guard would wait for the panel's silence and ask twice).
TEST(AccountReloads, ALoadAskedForWhileOneRunsStartsNone) {
  accel_test::resetModule();
  ApiClient::instance().setLimits({kNoAnswer, 4 * kNoAnswer});
  std::map<QByteArray, int> asked;
  // The models are built here without any page around them, so their messages are dropped.
  const auto notify = [](const QString&, SnackbarTone) {};
  // What one loader needs: the call it makes, a way to build it with its first load started, and a
  // way to ask for a second load. The views start the first load themselves; the models are
  // started by their build function.
  struct Case {
    const char* call;
    std::function<QObject*()> build;
    std::function<QCoro::Task<>(QObject*)> again;
  };
  // build hands the object over as a QObject and again casts it back without a check, so both
  // functions of a row must name the same class.
  const Case cases[] = {
      {"/user/order/fetch", [] { return new OrdersView(true); },
       [](QObject* page) { return static_cast<OrdersView*>(page)->loadOrders(); }},
      {"/user/info", [] { return new WalletView(true); },
       [](QObject* page) { return static_cast<WalletView*>(page)->loadData(); }},
      {"/user/plan/fetch", [] { return new PlansView(true); },
       [](QObject* page) { return static_cast<PlansView*>(page)->loadPlans(); }},
      {"/user/order/detail", [] { return new DepositOrderPage(QStringLiteral("D1"), 5000, std::nullopt, {}); },
       [](QObject* page) { return static_cast<DepositOrderPage*>(page)->loadData(); }},
      {"/user/order/getPaymentMethod",
       [] { return new PurchaseSheet(Json{{"id", 1}, {"name", "Pro"}}, QStringLiteral("month_price"), QStringLiteral("月付"), 1990, nullptr); },
       [](QObject* page) { return static_cast<PurchaseSheet*>(page)->loadPaymentMethods(); }},
      {"/user/ticket/fetch",
       [notify] {
         auto steps = TicketSteps::defaults();
         steps.notify = notify;
         auto* model = new TicketsModel(steps);
         runDetached(model->loadTickets(), QStringLiteral("test"));
         return model;
       },
       [](QObject* model) { return static_cast<TicketsModel*>(model)->loadTickets(); }},
      {"/user/invite/fetch",
       [notify] {
         auto steps = InviteSteps::defaults();
         steps.notify = notify;
         auto* model = new InviteModel(steps);
         runDetached(model->loadData(), QStringLiteral("test"));
         return model;
       },
       [](QObject* model) { return static_cast<InviteModel*>(model)->loadData(); }},
      {"/user/stat/getTrafficLog",
       [] {
         auto* model = new TrafficModel;
         runDetached(model->load(), QStringLiteral("test"));
         return model;
       },
       [](QObject* model) { return static_cast<TrafficModel*>(model)->load(); }},
  };
  for (const auto& c : cases) {
    // A panel of its own: the silent calls of the cases before hold no
    // connection this case's call would wait for.
    fake::HttpServer panel([&](const fake::Request& request) {
      // The counts are not cleared between cases, so the call a case names must not have been
      // asked by a case before it.
      ++asked[QUrl(QString::fromLatin1(request.target)).path().toLatin1()];
      return fake::Response{.hang = true};
    });
    AppConfig config;
    config.domain = {panel.url(QString()).toString()};
    AppConfigService::setConfigForTesting(config);
    // Declared after the server, so the page is destroyed first and its unanswered call never
    // outlives the panel it was sent to.
    std::unique_ptr<QObject> page(c.build());
    // A count of 1 shows that the first load has reached the panel. As the panel stays silent,
    // that load is still running when the second is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked[c.call] == 1; }, kWait)) << c.call;
    awaitTask(c.again(page.get()));
    EXPECT_EQ(asked[c.call], 1) << c.call;
  }
  ApiClient::instance().setLimits({30'000ms, 90'000ms});
  accel_test::resetModule();
}

}  // namespace
