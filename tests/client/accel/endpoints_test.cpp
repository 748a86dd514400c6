/*
 * Checks the requests the client sends to the panel and how it reads the answers. The fixture
 * tests talk to a separate panel process that records requests: they make an API call, then ask
 * the panel through the same client what arrived. The rule tests need no panel; they use an
 * in-process HTTP server or parse JSON text directly. Session, configuration and site settings are
 * shared state, so a login must come before calls whose authorization is compared, and each test
 * cleans up.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "accel_support.h"
#include "common/preferences.h"
#include "fake_http_server.h"

namespace {

class EndpointsTest : public ::testing::Test {
 protected:
  // The module is reset first so that nothing from an earlier test reaches the new panel.
  // GTEST_SKIP returns from SetUp, so without a running panel no configuration is set and the test
  // body is not run; gtest still calls TearDown.
  void SetUp() override {
    accel_test::resetModule();
    panel_ = std::make_unique<accel_test::PanelProcess>();
    if (!panel_->running()) GTEST_SKIP() << "the stand-in panel is not built beside the tests";
    AppConfig config;
    config.domain = {panel_->base()};
    AppConfigService::setConfigForTesting(config);
  }
  void TearDown() override {
    panel_.reset();
    accel_test::resetModule();
  }

  // The requests the panel received since the last call.
  static Json received() {
    // This query goes through the client under test, so it needs the domain set in SetUp. It must
    // not appear in the list it returns: the endpoint loop expects exactly one entry after one
    // call.
    const auto answer = awaitTask(ApiClient::instance().get(QStringLiteral("/_standin/requests"),
                                                            {{QStringLiteral("clear"), QStringLiteral("1")}}));
    return answer.data;
  }

  std::unique_ptr<accel_test::PanelProcess> panel_;
};

TEST_F(EndpointsTest, LoginStoresTheSessionAndEveryEndpointIsCalledByName) {
  // A failed login stores nothing.
  auto wrong = awaitTask(UserApi::login(QString::fromLatin1("demo@lumvik.test"), QStringLiteral("wrong-password")));
  EXPECT_FALSE(wrong.success);
  EXPECT_EQ(wrong.message, QStringLiteral("邮箱或密码错误"));
  EXPECT_FALSE(AuthService::isLoggedIn());

  const auto login = awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")));
  ASSERT_TRUE(login.success);
  ASSERT_TRUE(AuthService::isLoggedIn());
  EXPECT_EQ(AuthService::authData(), QString::fromStdString(login.data["auth_data"].get<std::string>()));
  QFile store(preferences().filePath());
  // ASSERT, because an unopened file would read as empty and pass the next check without proving
  // anything.
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_FALSE(store.readAll().contains(AuthService::authData()->toUtf8()));
  (void)received();

  struct Case {
    const char* name;
    // Wrapped in a function so that the request starts only when the loop reaches its row. A QCoro
    // task begins to run when it is created, so stored tasks would send their requests together
    // and mix the records.
    std::function<QCoro::Task<ApiResponse>()> call;
    const char* method;
    const char* path;
    // Compared in encoded form. The order number "1&x=2" must arrive as trade_no=1%26x%3D2; a bare
    // & would end the value at 1 and add a second parameter x.
    const char* query;
    const char* body;  // JSON text, form text, or empty
  } cases[] = {
      {"getUserInfo", [] { return UserApi::getUserInfo(); }, "GET", "/user/info", "", ""},
      {"getSubscribe", [] { return UserApi::getSubscribe(); }, "GET", "/user/getSubscribe", "", ""},
      {"getCommConfig", [] { return UserApi::getCommConfig(); }, "GET", "/user/comm/config", "", ""},
      {"reportClient", [] { return UserApi::reportClient(); }, "GET", "/user/reportClient", "", ""},
      {"getNotices", [] { return UserApi::getNotices(); }, "GET", "/user/notice/fetch", "", ""},
      {"getPlans", [] { return UserApi::getPlans(); }, "GET", "/user/plan/fetch", "", ""},
      {"getPaymentMethods", [] { return UserApi::getPaymentMethods(); }, "GET", "/user/order/getPaymentMethod", "", ""},
      {"checkCoupon", [] { return UserApi::checkCoupon(QStringLiteral("DEMO10"), 1); }, "POST", "/user/coupon/check", "",
       R"({"code":"DEMO10","plan_id":1})"},
      {"saveOrder", [] { return UserApi::saveOrder(2, QStringLiteral("month_price"), QStringLiteral("DEMO10")); }, "POST",
       "/user/order/save", "", R"({"plan_id":2,"period":"month_price","coupon_code":"DEMO10"})"},
      {"saveOrder without coupon", [] { return UserApi::saveOrder(2, QStringLiteral("year_price")); }, "POST",
       "/user/order/save", "", R"({"plan_id":2,"period":"year_price"})"},
      {"saveResetOrder", [] { return UserApi::saveResetOrder(1); }, "POST", "/user/order/save", "",
       R"({"plan_id":1,"period":"reset_price"})"},
      {"saveDepositOrder", [] { return UserApi::saveDepositOrder(5000); }, "POST", "/user/order/save", "",
       R"({"period":"deposit","deposit_amount":5000,"plan_id":0})"},
      {"getOrders", [] { return UserApi::getOrders(); }, "GET", "/user/order/fetch", "", ""},
      {"checkOrder", [] { return UserApi::checkOrder(QStringLiteral("2026120100000001")); }, "GET", "/user/order/check",
       "trade_no=2026120100000001", ""},
      {"getOrderDetail encodes the number", [] { return UserApi::getOrderDetail(QStringLiteral("1&x=2")); }, "GET",
       "/user/order/detail", "trade_no=1%26x%3D2", ""},
      {"cancelOrder", [] { return UserApi::cancelOrder(QStringLiteral("n1")); }, "POST", "/user/order/cancel", "",
       R"({"trade_no":"n1"})"},
      {"checkout", [] { return UserApi::checkout(QStringLiteral("n1"), QStringLiteral("1")); }, "POST",
       "/user/order/checkout", "", "trade_no=n1&method=1"},
      {"updateAutoRenewal", [] { return UserApi::updateAutoRenewal(true); }, "POST", "/user/update", "",
       R"({"auto_renewal":1})"},
      {"redeemGiftCard", [] { return UserApi::redeemGiftCard(QStringLiteral("GIFT 100")); }, "POST",
       "/user/redeemgiftcard", "", "giftcard=GIFT%20100"},
      {"getInviteData", [] { return UserApi::getInviteData(); }, "GET", "/user/invite/fetch", "", ""},
      {"generateInviteCode", [] { return UserApi::generateInviteCode(); }, "GET", "/user/invite/save", "", ""},
      {"getInviteDetails", [] { return UserApi::getInviteDetails(3); }, "GET", "/user/invite/details",
       "current=3&page_size=10", ""},
      {"withdrawCommission", [] { return UserApi::withdrawCommission(QStringLiteral("acc"), 100, QStringLiteral("USDT")); },
       "POST", "/user/ticket/withdraw", "", R"({"withdraw_amount":100,"withdraw_account":"acc","withdraw_method":"USDT"})"},
      {"transferCommission", [] { return UserApi::transferCommission(50); }, "POST", "/user/transfer", "",
       R"({"transfer_amount":50})"},
      {"getTickets", [] { return UserApi::getTickets(); }, "GET", "/user/ticket/fetch", "", ""},
      {"getTicketDetail", [] { return UserApi::getTicketDetail(1); }, "GET", "/user/ticket/fetch", "id=1", ""},
      {"replyTicket", [] { return UserApi::replyTicket(1, QStringLiteral("谢谢")); }, "POST", "/user/ticket/reply", "",
       R"({"id":1,"message":"谢谢"})"},
      {"createTicket", [] { return UserApi::createTicket(2, QStringLiteral("内容"), QStringLiteral("主题")); }, "POST",
       "/user/ticket/save", "", R"({"subject":"主题","message":"内容","level":2})"},
      {"closeTicket", [] { return UserApi::closeTicket(1); }, "POST", "/user/ticket/close", "", R"({"id":1})"},
      {"getTrafficLog", [] { return UserApi::getTrafficLog(); }, "GET", "/user/stat/getTrafficLog", "", ""},
      {"sendEmailVerify for a reset", [] { return UserApi::sendEmailVerify(QStringLiteral("a@b.c"), QStringLiteral("tok"), true); },
       "POST", "/passport/comm/sendEmailVerify", "", R"({"email":"a@b.c","scene":"forget_password","recaptcha_data":"tok"})"},
      {"sendEmailVerify plain", [] { return UserApi::sendEmailVerify(QStringLiteral("a@b.c"), QString()); }, "POST",
       "/passport/comm/sendEmailVerify", "", R"({"email":"a@b.c"})"},
  };
  // The login's requests were dropped just above, so the first row starts from an empty list. Only
  // the form of a request counts: success is not looked at, and a status such as 400 passes.
  for (const auto& c : cases) {
    const auto response = awaitTask(c.call());
    const auto requests = received();
    // One entry exactly, so a silent second try fails too. ASSERT, since requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u) << c.name;
    const auto& request = requests[0];
    EXPECT_EQ(request["method"], c.method) << c.name;
    EXPECT_EQ(request["path"], c.path) << c.name;
    EXPECT_EQ(request["query"], c.query) << c.name;
    EXPECT_EQ(request["authorization"].get<std::string>(), AuthService::authData()->toStdString()) << c.name;
    const std::string body = c.body;
    // The first character picks the comparison: a brace means JSON, other text means a form, and
    // for empty text neither content type nor body is compared.
    if (body.starts_with("{")) {
      EXPECT_EQ(request["contentType"], "application/json") << c.name;
      // Parsing and dumping both sides removes differences in spacing but not in member order.
      // Json keeps that order, as the registration test relies on when it expects invite_code
      // before email_code in a dump, so a reordered body fails here.
      EXPECT_EQ(Json::parse(request["body"].get<std::string>()).dump(), Json::parse(body).dump()) << c.name;
    } else if (!body.empty()) {
      EXPECT_EQ(request["contentType"], "application/x-www-form-urlencoded") << c.name;
      // Form text is compared byte for byte: the space in "GIFT 100" must be sent as %20, not as a
      // plus sign.
      EXPECT_EQ(request["body"], body) << c.name;
    }
    EXPECT_NE(response.statusCode, 0) << c.name;
    // The panel takes the client's method, encoding and members as they are.
    EXPECT_NE(response.statusCode, 405) << c.name;
    EXPECT_NE(response.statusCode, 422) << c.name << ": " << response.message.value_or(QString()).toStdString();
  }
}

TEST_F(EndpointsTest, RegistrationSendsOnlyWhatIsGivenAndLogsIn) {
  auto bare = awaitTask(UserApi::register_(QStringLiteral("new@lumvik.test"), QStringLiteral("password1")));
  EXPECT_FALSE(bare.success);  // the stand-in asks for an e-mail code
  auto requests = received();
  EXPECT_EQ(Json::parse(requests[0]["body"].get<std::string>()).dump(), R"({"email":"new@lumvik.test","password":"password1"})");

  // Arguments and JSON members differ in order: the e-mail code is passed before the invitation
  // code but sent after it. The distinct values reveal a swap.
  auto full = awaitTask(UserApi::register_(QStringLiteral("new@lumvik.test"), QStringLiteral("password1"),
                                           QStringLiteral("123456"), QStringLiteral("INV"), QStringLiteral("captcha")));
  ASSERT_TRUE(full.success);
  EXPECT_TRUE(AuthService::isLoggedIn());
  requests = received();
  EXPECT_EQ(Json::parse(requests[0]["body"].get<std::string>()).dump(),
            R"({"email":"new@lumvik.test","password":"password1","invite_code":"INV","email_code":"123456","recaptcha_data":"captcha"})");
  EXPECT_EQ(awaitTask(UserApi::checkLogin()), SessionCheck::valid);

  // The new password works after a reset; the old session is gone.
  EXPECT_TRUE(awaitTask(UserApi::resetPassword(QStringLiteral("new@lumvik.test"), QStringLiteral("1"), QStringLiteral("password2"))).success);
  // The check was valid before the reset, so this refusal comes from the password change. Once
  // refused, the session must be gone locally too.
  EXPECT_EQ(awaitTask(UserApi::checkLogin()), SessionCheck::refused);
  EXPECT_FALSE(AuthService::isLoggedIn());
  EXPECT_TRUE(awaitTask(UserApi::login(QStringLiteral("new@lumvik.test"), QStringLiteral("password2"))).success);
}

TEST_F(EndpointsTest, SiteConfigurationFromThePanel) {
  EXPECT_TRUE(awaitTask(SiteConfigService::fetchConfig()));
  EXPECT_TRUE(SiteConfigService::isEmailVerify());
  EXPECT_FALSE(SiteConfigService::isInviteForce());
  EXPECT_FALSE(SiteConfigService::needRecaptcha());
  EXPECT_TRUE(SiteConfigService::emailWhitelist().empty());
}

// One panel answer per row. With nothing given, e-mail verification is on and the other flags are
// off. The number 1 turns is_recaptcha on, the text "1" does not, and needRecaptcha also wants a
// site key. A whitelist of false reads as empty, while the number 163 inside a list becomes the
// text "163".
TEST(SiteConfigRules, GettersByTheirRules) {
  struct Case {
    const char* data;
    bool emailVerify;
    bool recaptcha;
    bool needRecaptcha;
    bool inviteForce;
    std::vector<QString> whitelist;
  } cases[] = {
      {R"({})", true, false, false, false, {}},
      {R"({"is_email_verify":0,"is_recaptcha":1,"recaptcha_site_key":"k","is_invite_force":1})", false, true, true, true, {}},
      {R"({"is_recaptcha":"1","recaptcha_site_key":"k"})", true, false, false, false, {}},
      {R"({"is_recaptcha":1,"recaptcha_site_key":""})", true, true, false, false, {}},
      {R"({"email_whitelist_suffix":false})", true, false, false, false, {}},
      {R"({"email_whitelist_suffix":["qq.com",163]})", true, false, false, false, {QStringLiteral("qq.com"), QStringLiteral("163")}},
  };
  for (const auto& c : cases) {
    // The handler refers to c, so the server must end with its row. The data is pasted in as raw
    // JSON and keeps its types.
    fake::HttpServer server([&](const fake::Request&) {
      return fake::Response{200, {{"Content-Type", "application/json"}},
                            QByteArray(R"({"status":"success","data":)") + c.data + "}"};
    });
    AppConfig config;
    config.domain = {server.url(QString()).toString()};
    AppConfigService::setConfigForTesting(config);
    // ASSERT matters here: a failed fetch keeps the previous settings, so the checks below would
    // judge the former row's values.
    ASSERT_TRUE(awaitTask(SiteConfigService::fetchConfig())) << c.data;
    EXPECT_EQ(SiteConfigService::isEmailVerify(), c.emailVerify) << c.data;
    EXPECT_EQ(SiteConfigService::isRecaptcha(), c.recaptcha) << c.data;
    EXPECT_EQ(SiteConfigService::needRecaptcha(), c.needRecaptcha) << c.data;
    EXPECT_EQ(SiteConfigService::isInviteForce(), c.inviteForce) << c.data;
    EXPECT_EQ(SiteConfigService::emailWhitelist(), c.whitelist) << c.data;
  }
  // A failed fetch keeps the earlier settings.
  fake::HttpServer down([](const fake::Request&) { return fake::text("", 500); });
  AppConfig config;
  config.domain = {down.url(QString()).toString()};
  AppConfigService::setConfigForTesting(config);
  EXPECT_FALSE(awaitTask(SiteConfigService::fetchConfig()));
  // The two entries are qq.com and 163 from the last row; reordering the rows changes this count.
  EXPECT_EQ(SiteConfigService::emailWhitelist().size(), 2u);
  SiteConfigService::resetForTesting();
  AppConfigService::resetForTesting();
}

// The show member is read loosely: true gives 1, the text "2" gives 2, and fractions are cut
// toward zero, so -2.9 gives -2. Null, a missing member and text that is no number give 0. A tags
// value that is not a list, or a numeric title, fails the whole read.
TEST(NoticeRules, ReadingAndLenientIntegers) {
  struct Case {
    const char* json;
    long long show;
    std::size_t tags;
    // False means fromJson must throw JsonReadError; show and tags are then not compared.
    bool reads;
  } cases[] = {
      {R"({"show":true})", 1, 0, true},   {R"({"show":"2"})", 2, 0, true},      {R"({"show":2.9})", 2, 0, true},
      {R"({"show":-2.9})", -2, 0, true},  {R"({"show":"x"})", 0, 0, true},      {R"({"show":null})", 0, 0, true},
      {R"({"tags":["弹窗",1]})", 0, 2, true}, {R"({"tags":"弹窗"})", 0, 0, false}, {R"({"title":5})", 0, 0, false},
      {R"({"img_url":[]})", 0, 0, false},
  };
  for (const auto& c : cases) {
    try {
      const auto notice = Notice::fromJson(Json::parse(c.json));
      EXPECT_TRUE(c.reads) << c.json;
      EXPECT_EQ(notice.show, c.show) << c.json;
      EXPECT_EQ(notice.tags.size(), c.tags) << c.json;
    } catch (const JsonReadError&) {
      EXPECT_FALSE(c.reads) << c.json;
    }
  }
}

}  // namespace
