#include <gtest/gtest.h>

#include "endpoints.h"
#include "panel.h"

namespace {

using panel::HttpRequest;
using panel::HttpResponse;
using panel::Json;

constexpr auto kJson = "application/json";
constexpr auto kForm = "application/x-www-form-urlencoded";

class PanelTest : public ::testing::Test {
 protected:
  // The options are taken by value so that withClock can replace the clock before the panel is
  // built from them.
  explicit PanelTest(panel::Options options = {}) : panel_(withClock(std::move(options))) {}

  panel::Options withClock(panel::Options options) {
    // The lambda reads now_ on each call, so a test moves the panel's time just by changing the
    // field. It holds a pointer to the fixture, which outlives the panel it owns.
    options.clock = [this] { return now_; };
    return options;
  }

  // One request, answered in process.
  HttpResponse send(const char* method, const QByteArray& target, const char* contentType = nullptr,
                    const QByteArray& body = {}, bool signedIn = true) {
    HttpRequest request;
    request.method = method;
    // Splits at the first question mark: "/user/ticket/fetch?id=1" becomes that path and the query
    // "id=1". Without a mark the query is empty.
    const auto mark = target.indexOf('?');
    request.path = mark < 0 ? target : target.left(mark);
    request.query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    // A null content type leaves the header out altogether, which is how the case of a login
    // without one is made.
    if (contentType) request.headers.append({QByteArray("Content-Type"), QByteArray(contentType)});
    // Before signIn has run, auth_ is empty and no header is sent. Passing false for signedIn
    // leaves it out later as well, as for the payment page and the test hooks.
    if (signedIn && !auth_.isEmpty()) request.headers.append({QByteArray("Authorization"), auth_});
    request.body = body;
    return panel_.handle(request);
  }
  HttpResponse postJson(const QByteArray& path, const Json& body) {
    return send("POST", path, kJson, QByteArray::fromStdString(body.dump()));
  }

  // Parses without exceptions: a body that is not JSON, such as an HTML page, gives a discarded
  // value instead of throwing.
  static Json envelope(const HttpResponse& response) { return Json::parse(response.body.toStdString(), nullptr, false); }

  // Returns void because ASSERT_EQ needs that. A failed login leaves auth_ empty, and the requests
  // after it go out unsigned.
  void signIn() {
    const auto answer = envelope(postJson("/passport/auth/login", {{"email", "demo@lumvik.test"}, {"password", "demo12345"}}));
    ASSERT_EQ(answer["status"], "success");
    auth_ = QByteArray::fromStdString(answer["data"]["auth_data"].get<std::string>());
  }

  // A new order for plan 2's month, checked out; its trade number.
  std::string checkedOutOrder() {
    // Saving takes JSON and answers with the trade number; the checkout below takes that number in
    // a form-encoded body. The endpoint table demands this difference, so the two calls cannot
    // share a helper.
    const auto saved = envelope(postJson("/user/order/save", {{"plan_id", 2}, {"period", "month_price"}}));
    const auto tradeNo = saved["data"].get<std::string>();
    const auto checkout = send("POST", "/user/order/checkout", kForm, "trade_no=" + QByteArray::fromStdString(tradeNo) + "&method=1");
    EXPECT_EQ(checkout.status, 200) << checkout.body.toStdString();
    // The checkout answers with the address of the payment page, which ends in the trade number.
    EXPECT_EQ(envelope(checkout)["data"], "http://127.0.0.1:0/pay/" + tradeNo);
    return tradeNo;
  }

  // The number is the order's state. In these tests 0 is waiting for payment, 2 is cancelled and 3
  // is completed.
  Json orderStatus(const std::string& tradeNo) {
    return envelope(send("GET", "/user/order/check?trade_no=" + QByteArray::fromStdString(tradeNo)))["data"];
  }

  // In seconds. It is declared before panel_, so it already has its value when the panel is built
  // and may ask for the time.
  long long now_ = 1'800'000'000;
  panel::Panel panel_;
  QByteArray auth_;
};

// Requests that do not match the endpoint table get the error envelope; the
// client's own forms pass.
TEST_F(PanelTest, RequestsOutsideTheEndpointTableAreRefused) {
  signIn();
  // Each refused case breaks one rule, and its message must match exactly, down to the name of the
  // member at fault. A null content type means that no header is sent.
  struct Case {
    const char* name;
    const char* method;
    QByteArray target;
    const char* contentType;
    QByteArray body;
    int status;  // 0: accepted (anything but a refusal)
    const char* message;
  } cases[] = {
      {"form-encoded login", "POST", "/passport/auth/login", kForm, "email=demo%40lumvik.test&password=demo12345", 422,
       "请求格式错误: 此接口只接受 JSON"},
      {"login without a content type", "POST", "/passport/auth/login", nullptr, R"({"email":"a@b.c","password":"x"})", 422,
       "请求格式错误: 此接口只接受 JSON"},
      {"JSON checkout", "POST", "/user/order/checkout", kJson, R"({"trade_no":"1","method":"1"})", 422,
       "请求格式错误: 此接口只接受表单编码"},
      {"JSON gift card", "POST", "/user/redeemgiftcard", kJson, R"({"giftcard":"GIFT100"})", 422,
       "请求格式错误: 此接口只接受表单编码"},
      {"JSON that is no object", "POST", "/user/order/cancel", kJson, "[1]", 422, "请求格式错误: 请求体不是 JSON 对象"},
      {"GET of a POST endpoint", "GET", "/passport/auth/login", nullptr, {}, 405, "请求方法不允许"},
      {"POST of a GET endpoint", "POST", "/user/info", kJson, "{}", 405, "请求方法不允许"},
      {"empty invitation code", "POST", "/passport/auth/register", kJson,
       R"({"email":"n@lumvik.test","password":"password1","invite_code":"","email_code":"1"})", 422,
       "参数为空时不应发送: invite_code"},
      {"empty verification answer", "POST", "/passport/comm/sendEmailVerify", kJson,
       R"({"email":"a@b.c","recaptcha_data":""})", 422, "参数为空时不应发送: recaptcha_data"},
      {"empty coupon", "POST", "/user/order/save", kJson, R"({"plan_id":1,"period":"month_price","coupon_code":""})", 422,
       "参数为空时不应发送: coupon_code"},
      {"empty ticket id", "GET", "/user/ticket/fetch?id=", nullptr, {}, 422, "参数为空时不应发送: id"},
      {"unknown member", "POST", "/passport/auth/login", kJson, R"({"email":"a@b.c","password":"x","remember":true})", 422,
       "未知参数: remember"},
      {"unknown query member", "GET", "/user/info?verbose=1", nullptr, {}, 422, "未知参数: verbose"},
      {"missing member", "POST", "/passport/auth/login", kJson, R"({"email":"a@b.c"})", 422, "缺少参数: password"},
      {"missing page size", "GET", "/user/invite/details?current=1", nullptr, {}, 422, "缺少参数: page_size"},
      {"integer sent as text", "POST", "/user/update", kJson, R"({"auto_renewal":"1"})", 422, "参数类型错误: auto_renewal"},
      {"integer sent as a boolean", "POST", "/user/ticket/close", kJson, R"({"id":true})", 422, "参数类型错误: id"},
      {"text sent as a number", "POST", "/user/order/cancel", kJson, R"({"trade_no":5})", 422, "参数类型错误: trade_no"},
      {"page that is no number", "GET", "/user/invite/details?current=x&page_size=10", nullptr, {}, 422,
       "参数类型错误: current"},
      {"form member given twice", "POST", "/user/order/checkout", kForm, "trade_no=1&trade_no=2&method=1", 422,
       "参数重复: trade_no"},
      {"deposit for a plan", "POST", "/user/order/save", kJson, R"({"period":"deposit","deposit_amount":100,"plan_id":1})",
       422, "充值订单的 plan_id 应为 0"},
      {"deposit without an amount", "POST", "/user/order/save", kJson, R"({"period":"deposit","plan_id":0})", 422,
       "缺少参数: deposit_amount"},
      {"traffic reset with a coupon", "POST", "/user/order/save", kJson,
       R"({"plan_id":1,"period":"reset_price","coupon_code":"DEMO10"})", 422, "未知参数: coupon_code"},
      {"plan order with an amount", "POST", "/user/order/save", kJson,
       R"({"plan_id":1,"period":"month_price","deposit_amount":5})", 422, "未知参数: deposit_amount"},
      {"another scene", "POST", "/passport/comm/sendEmailVerify", kJson, R"({"email":"a@b.c","scene":"register"})", 422,
       "scene 无效"},
      // The forms the client sends.
      {"JSON with a charset", "POST", "/user/update", "application/json; charset=utf-8", R"({"auto_renewal":1})", 0, ""},
      {"plan id as text", "POST", "/user/coupon/check", kJson, R"({"code":"DEMO10","plan_id":"1"})", 0, ""},
      {"deposit", "POST", "/user/order/save", kJson, R"({"period":"deposit","deposit_amount":5000,"plan_id":0})", 0, ""},
      {"form gift card", "POST", "/user/redeemgiftcard", kForm, "giftcard=GIFT100", 0, ""},
      {"paging", "GET", "/user/invite/details?current=2&page_size=10", nullptr, {}, 0, ""},
      {"ticket by id", "GET", "/user/ticket/fetch?id=1", nullptr, {}, 0, ""},
  };
  // The cases share one panel and one sign-in, so an accepted request leaves its effects behind
  // for those after it. Keep this in mind when adding or moving cases.
  for (const auto& c : cases) {
    const auto response = send(c.method, c.target, c.contentType, c.body);
    const auto answer = envelope(response);
    // Accepted forms need just status 200 here; what they do is not checked in this test.
    if (c.status == 0) {
      EXPECT_EQ(response.status, 200) << c.name << ": " << response.body.toStdString();
      continue;
    }
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(answer["status"], "fail") << c.name;
    EXPECT_EQ(answer["message"], c.message) << c.name;
    // A refusal still carries the data member, set to null, so the envelope has the same shape as
    // on success.
    EXPECT_TRUE(answer.contains("data") && answer["data"].is_null()) << c.name;
  }
}

TEST_F(PanelTest, EveryEndpointOfTheTableIsServed) {
  signIn();
  for (const auto& endpoint : panel::endpoints()) {
    // Walks the GET endpoints that take no members. The others need a valid body or query, which
    // the table does not supply, so they are passed over.
    if (endpoint.method != "GET" || !endpoint.members.empty()) continue;
    // The length is passed along with the pointer, so the path need not end in a zero byte.
    const auto response = send("GET", QByteArray(endpoint.path.data(), static_cast<qsizetype>(endpoint.path.size())));
    EXPECT_EQ(response.status, 200) << endpoint.path;
    EXPECT_EQ(envelope(response)["status"], "success") << endpoint.path;
  }
}

// By default a checkout pays at once.
TEST_F(PanelTest, InstantPaymentCompletesTheOrderAtCheckout) {
  signIn();
  const auto tradeNo = checkedOutOrder();
  // No step lies between the checkout and this check, so the checkout itself must have completed
  // the order and activated plan 2.
  EXPECT_EQ(orderStatus(tradeNo), 3);
  EXPECT_EQ(envelope(send("GET", "/user/info"))["data"]["plan_id"], 2);
  // The payment page shows the result and offers nothing more.
  const auto page = send("GET", "/pay/" + QByteArray::fromStdString(tradeNo), nullptr, {}, false);
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("已完成"));
  // Looks for the end of the form's action, which reads /pay/<trade number>/pay" while the order
  // can still be paid.
  EXPECT_FALSE(page.body.contains("/pay\""));
}

class PagePaymentTest : public PanelTest {
 protected:
  // Static, because it is called to build the base class argument, before any part of the fixture
  // exists.
  static panel::Options pageOptions() {
    panel::Options options;
    options.payment = panel::Options::Payment::page;
    options.orderExpirySeconds = 900;
    return options;
  }
  PagePaymentTest() : PanelTest(pageOptions()) {}

  HttpResponse pressOnPage(const std::string& tradeNo, const char* button) {
    // Sends what a button on the page would: an empty form to /pay/<trade number>/pay or /cancel,
    // without authorization.
    return send("POST", "/pay/" + QByteArray::fromStdString(tradeNo) + '/' + button, kForm, {}, false);
  }
};

TEST_F(PagePaymentTest, TheOrderWaitsForThePaymentPage) {
  signIn();
  const auto paid = checkedOutOrder();
  EXPECT_EQ(orderStatus(paid), 0);
  // The account starts on plan 1, so a change to plan 2 later shows that the payment took effect.
  EXPECT_EQ(envelope(send("GET", "/user/info"))["data"]["plan_id"], 1) << "not active before it is paid";
  // Checked out again from the orders page, it still waits.
  EXPECT_EQ(send("POST", "/user/order/checkout", kForm, "trade_no=" + QByteArray::fromStdString(paid) + "&method=2").status, 200);
  EXPECT_EQ(orderStatus(paid), 0);

  const auto page = send("GET", "/pay/" + QByteArray::fromStdString(paid), nullptr, {}, false);
  EXPECT_TRUE(page.body.contains("待支付"));
  // The forms must post to the same paths that pressOnPage uses, or the buttons would lead nowhere
  // while the rest of the test passed.
  EXPECT_TRUE(page.body.contains(QByteArray::fromStdString("action=\"/pay/" + paid + "/pay\"")));
  EXPECT_TRUE(page.body.contains(QByteArray::fromStdString("action=\"/pay/" + paid + "/cancel\"")));
  const auto pressed = pressOnPage(paid, "pay");
  // Status 303 makes the browser fetch the page with GET, so reloading it does not send the button
  // press again.
  EXPECT_EQ(pressed.status, 303);
  // The target must be in the first header. value(0) gives an empty pair when there are no
  // headers, so the check fails instead of crashing.
  EXPECT_EQ(pressed.headers.value(0).second, QByteArray::fromStdString("/pay/" + paid));
  EXPECT_EQ(orderStatus(paid), 3);
  EXPECT_EQ(envelope(send("GET", "/user/info"))["data"]["plan_id"], 2);
  // A second press on a stale page changes nothing.
  pressOnPage(paid, "cancel");
  EXPECT_EQ(orderStatus(paid), 3);

  // A second order on the same panel, cancelled this time. The first is completed and does not
  // stand in its way.
  const auto cancelled = checkedOutOrder();
  pressOnPage(cancelled, "cancel");
  EXPECT_EQ(orderStatus(cancelled), 2);
  const auto after = send("GET", "/pay/" + QByteArray::fromStdString(cancelled), nullptr, {}, false);
  EXPECT_TRUE(after.body.contains("已取消"));
  // A cancelled order's page has no button at all, neither for paying nor for cancelling.
  EXPECT_FALSE(after.body.contains("<button"));
  // An unknown trade number gives 404, not an empty page.
  EXPECT_EQ(send("GET", "/pay/0000", nullptr, {}, false).status, 404);
}

TEST_F(PagePaymentTest, UnpaidOrdersExpire) {
  signIn();
  const auto tradeNo = checkedOutOrder();
  // Checks both sides of the limit of 900 seconds: at 899 the order still waits, at 900 it is
  // cancelled. The order expires on reaching the limit, not one second past it.
  now_ += 899;
  EXPECT_EQ(orderStatus(tradeNo), 0);
  now_ += 1;
  EXPECT_EQ(orderStatus(tradeNo), 2);
  // An expired order can no longer be paid.
  pressOnPage(tradeNo, "pay");
  EXPECT_EQ(orderStatus(tradeNo), 2);
  // The checkout is well formed, so it passes the endpoint table and is refused with 400 for the
  // order's state, not with 422.
  EXPECT_EQ(send("POST", "/user/order/checkout", kForm, "trade_no=" + QByteArray::fromStdString(tradeNo) + "&method=1").status, 400);
}

TEST_F(PagePaymentTest, TestHooksMoveOrdersAndSwitchTheCheckout) {
  signIn();
  const auto tradeNo = checkedOutOrder();
  // Hooks are sent without authorization, so a test can move an order without acting as the
  // signed-in user.
  const auto hook = [&](const std::string& path, const Json& body) {
    return send("POST", QByteArray::fromStdString(path), kJson, QByteArray::fromStdString(body.dump()), false);
  };
  // The steps go back from 4 to 0 as well, so a hook may set states in any order. 3 comes last
  // because the plan check below needs the order completed.
  for (int status : {1, 4, 0, 3}) {
    EXPECT_EQ(hook("/_standin/orders/" + tradeNo, {{"status", status}}).status, 200) << status;
    EXPECT_EQ(orderStatus(tradeNo), status);
  }
  EXPECT_EQ(envelope(send("GET", "/user/info"))["data"]["plan_id"], 2) << "completing activates the plan";
  // A state outside the known ones gives 422, an unknown order 404.
  EXPECT_EQ(hook("/_standin/orders/" + tradeNo, {{"status", 7}}).status, 422);
  EXPECT_EQ(hook("/_standin/orders/none", {{"status", 3}}).status, 404);

  const auto listed = envelope(send("GET", "/_standin/orders", nullptr, {}, false))["data"];
  // Stops the test if the list is missing, since back() needs an array to read from.
  ASSERT_TRUE(listed.is_array());
  // The order made in this test must be the last in the list, and each entry names the account it
  // belongs to.
  EXPECT_EQ(listed.back()["trade_no"], tradeNo);
  EXPECT_EQ(listed.back()["email"], "demo@lumvik.test");

  // The fixture started with page payment. After the switch, a new order is completed by its
  // checkout alone, without a new panel.
  EXPECT_EQ(hook("/_standin/payment", {{"mode", "instant"}}).status, 200);
  EXPECT_EQ(orderStatus(checkedOutOrder()), 3);
  // An unknown mode is refused with 422.
  EXPECT_EQ(hook("/_standin/payment", {{"mode", "later"}}).status, 422);
}

}  // namespace
