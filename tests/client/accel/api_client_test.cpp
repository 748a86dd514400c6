/*
 * Drives the account module's HTTP client and the sign-in code above it against small scripted
 * servers on the loopback address, and checks both what a caller gets back and what went over the
 * wire. Each request test points the module's one process-wide configuration at a server, awaits a
 * call to its end, then looks at the response, the recorded requests and the session. Limits,
 * configuration and session are shared by the whole process, so the fixture sets them before each
 * of its tests and puts them back afterwards. Session checks often look twice, in memory and again
 * after a reload from the store, because the two can differ. The last test stands apart and checks
 * how settings are read from environment variables.
 */
#include <gtest/gtest.h>

#include "accel_support.h"
#include "fake_http_server.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// Fills the status, the content type and the body, and leaves the other members of the response at
// their defaults. Cases that need a delay or no answer at all set `delayMs` afterwards or build a
// `fake::Response` directly.
fake::Response reply(int status, QByteArray body, QByteArray contentType = "application/json") {
  fake::Response response{status, {{"Content-Type", contentType}}, std::move(body)};
  return response;
}

// The client is a singleton and the configuration and session are static, so whatever a test
// leaves in them reaches the next one. Resetting on both sides keeps a test independent of the
// order in which the tests run.
class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Besides logging out and dropping the configuration, this sets `allowLoopbackHttp`, without
    // which the settings refuse plain http addresses such as the ones the fake servers have.
    accel_test::resetModule();
    // Short limits let the cases with a server that never answers end quickly. The scripted delays
    // of 50 and 100 ms lie well below both values, so a delayed answer is not taken for a
    // time-out; keep that distance when changing either side.
    ApiClient::instance().setLimits({300ms, 2000ms});
  }
  void TearDown() override {
    // The limits belong to the singleton and outlive the test, so they are put back here. A test
    // may therefore change them freely without restoring them itself.
    ApiClient::instance().setLimits({30'000ms, 90'000ms});
    accel_test::resetModule();
  }

  // Points the panel address at `server`.
  static void usePanel(const fake::HttpServer& server, const QString& suffix = QString()) {
    // The suffix is appended as plain text to the server's address, which lets a test produce a
    // base address with a trailing slash. The new configuration replaces the former one as a whole
    // and has this single domain.
    AppConfig config;
    config.domain = {server.url(QString()).toString() + suffix};
    AppConfigService::setConfigForTesting(config);
  }
};

// The rows fix the rule for a 2xx answer. The body must be a JSON object; if it has a `status`,
// that text alone decides, and without one the HTTP status must be 200. So 201 with "success"
// passes, while 201 without a `status` fails. A failure still hands over the data it found, and a
// message that is no text is turned into one: 7 becomes "7".
TEST_F(ApiClientTest, EnvelopeRule) {
  struct Case {
    const char* name;
    fake::Response response;
    bool success;
    Json data;
    std::optional<QString> message;
  } cases[] = {
      {"status success", reply(200, R"({"status":"success","data":{"a":1},"message":"ok"})"), true, Json{{"a", 1}},
       QStringLiteral("ok")},
      {"200 with status fail is a failure", reply(200, R"({"status":"fail","data":null,"message":"不行"})"), false,
       nullptr, QStringLiteral("不行")},
      {"200 with another status text is a failure", reply(200, R"({"status":"pending","data":3})"), false, 3,
       std::nullopt},
      {"200 without status", reply(200, R"({"data":[1,2]})"), true, Json::array({1, 2}), std::nullopt},
      {"201 without status keeps data and message", reply(201, R"({"data":"x","message":7})"), false, "x",
       QStringLiteral("7")},
      {"201 with status success", reply(201, R"({"status":"success","data":1})"), true, 1, std::nullopt},
      // Every call asks for a JSON object: anything else is no answer of the
      // panel's, however its status reads (a captive portal, a proxy's page).
      {"200 with an HTML page", reply(200, "<html><body>Welcome</body></html>", "text/html"), false,
       "<html><body>Welcome</body></html>", QStringLiteral("请求失败")},
      {"200 with a list", reply(200, "[1,2]"), false, Json::array({1, 2}), QStringLiteral("请求失败")},
      {"200 with text", reply(200, "plain", "text/plain"), false, "plain", QStringLiteral("请求失败")},
      {"200 with JSON that does not parse", reply(200, R"({"status":)"), false, R"({"status":)",
       QStringLiteral("请求失败")},
      {"200 with a bare JSON text", reply(200, R"("T123")"), false, "T123", QStringLiteral("请求失败")},
      {"JSON body with a text content type stays text", reply(200, R"({"status":"fail"})", "text/html"), false,
       R"({"status":"fail"})", QStringLiteral("请求失败")},
      {"204 empty", reply(204, ""), false, "", QStringLiteral("请求失败")},
  };
  for (const auto& c : cases) {
    // The server lives for one pass of the loop and its handler refers to the current row, so the
    // call has to be awaited inside the same pass.
    fake::HttpServer server([&](const fake::Request&) { return c.response; });
    usePanel(server);
    const auto response = awaitTask(ApiClient::instance().get(QStringLiteral("/x")));
    EXPECT_EQ(response.success, c.success) << c.name;
    EXPECT_EQ(response.data, c.data) << c.name;
    EXPECT_EQ(response.message, c.message) << c.name;
  }
}

// Covers answers with an error status and calls that get no answer. A JSON body gives its own
// `message`, or the general text when it has none; a body that is not JSON gives the general text
// with the status added, as in 422. A time-out and a refused connection have texts of their own.
TEST_F(ApiClientTest, ErrorTable) {
  fake::HttpServer json422([](const fake::Request&) { return reply(422, R"({"message":"邮箱已存在"})"); });
  fake::HttpServer bare500([](const fake::Request&) { return reply(500, R"({"error":1})"); });
  fake::HttpServer html422([](const fake::Request&) { return reply(422, "<html>no</html>", "text/html"); });
  fake::HttpServer silent([](const fake::Request&) { return fake::Response{200, {}, {}, 0, true}; });
  struct Case {
    const char* name;
    QString base;
    QString message;
  } cases[] = {
      {"4xx with a JSON message", json422.url(QString()).toString(), QStringLiteral("邮箱已存在")},
      {"5xx JSON without message", bare500.url(QString()).toString(), QStringLiteral("请求失败")},
      {"4xx with HTML", html422.url(QString()).toString(), QStringLiteral("请求失败: 422")},
      {"never answers", silent.url(QString()).toString(), QStringLiteral("网络连接超时")},
      {"refused connection", QStringLiteral("http://127.0.0.1:1"), QStringLiteral("网络连接失败")},
  };
  for (const auto& c : cases) {
    // The configuration is filled by hand because the last row has no server behind it: it names
    // port 1, where nothing is expected to listen.
    AppConfig config;
    config.domain = {c.base};
    AppConfigService::setConfigForTesting(config);
    const auto response = awaitTask(ApiClient::instance().post(QStringLiteral("/x"), Json{{"a", 1}}));
    EXPECT_FALSE(response.success) << c.name;
    // Here the data is null even if a body came, unlike a 2xx answer that breaks the envelope
    // rule, whose body is kept as data.
    EXPECT_TRUE(response.data.is_null()) << c.name;
    EXPECT_EQ(response.message, c.message) << c.name;
  }
}

TEST_F(ApiClientTest, AuthorizationHeaderAndAddresses) {
  fake::HttpServer server([](const fake::Request&) { return reply(200, R"({"status":"success"})"); });
  // A base address with a trailing slash gives no "//".
  usePanel(server, QStringLiteral("/"));
  // Two kinds of missing session are tried in turn, no value and then an empty text beside a
  // token. Neither may produce an `Authorization` header, so an empty text counts as no session
  // and the token is not used in its place.
  awaitTask(AuthService::saveAuth(std::nullopt, std::nullopt));
  awaitTask(ApiClient::instance().get(QStringLiteral("/user/info")));
  awaitTask(AuthService::saveAuth(QString(), QStringLiteral("t")));
  awaitTask(ApiClient::instance().get(QStringLiteral("/user/info")));
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer abc"), QStringLiteral("t")));
  // The path already holds a query, so the extra parameter must be joined with "&" and not with a
  // second "?". Its value contains separators itself: `a&b=c d` has to arrive as `a%26b%3Dc%20d`,
  // or the server would read two parameters.
  awaitTask(ApiClient::instance().get(QStringLiteral("/user/ticket/fetch?id=5"), {{QStringLiteral("q"), QStringLiteral("a&b=c d")}}));
  awaitTask(ApiClient::instance().postFormUrlEncoded(QStringLiteral("/user/order/checkout"),
                                                     {{QStringLiteral("trade_no"), QStringLiteral("1&x=2")},
                                                      {QStringLiteral("method"), QStringLiteral("1")}}));
  const auto& requests = server.requests();
  // An assertion and not an expectation, since the lines below index the list up to 3 and must not
  // run on a shorter one.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].target, QByteArray("/user/info"));
  EXPECT_FALSE(requests[0].header("authorization").has_value());
  EXPECT_FALSE(requests[1].header("authorization").has_value());
  // The stored value is sent exactly as it is; the word "Bearer" belongs to it and is not added by
  // the client.
  EXPECT_EQ(requests[2].header("authorization"), QByteArray("Bearer abc"));
  EXPECT_EQ(requests[2].target, QByteArray("/user/ticket/fetch?id=5&q=a%26b%3Dc%20d"));
  EXPECT_EQ(requests[3].method, QByteArray("POST"));
  EXPECT_EQ(requests[3].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
  // The fields keep the order in which they were given, and the "&" and "=" inside the trade
  // number are escaped, so `1&x=2` stays one value.
  EXPECT_EQ(requests[3].body, QByteArray("trade_no=1%26x%3D2&method=1"));
}

// The fixture's reset has left no configuration, so there is no address to send to. This case is
// reported by an exception and not by a failed response, so callers of `get` and `post` have to be
// ready for both.
TEST_F(ApiClientTest, NoPanelAddressFailsBeforeSending) {
  EXPECT_TRUE(failsWith<ApiBaseUrlError>(ApiClient::instance().get(QStringLiteral("/user/info"))));
  try {
    awaitTask(ApiClient::instance().post(QStringLiteral("/x"), Json::object()));
    // Reached if the call returns normally; without it, a missing exception would let the test
    // pass unnoticed.
    ADD_FAILURE();
  } catch (const ApiBaseUrlError& error) {
    EXPECT_STREQ(error.what(), "API 基础地址未配置");
  }
  // Site settings fall back to their defaults and the fetch answers false.
  EXPECT_FALSE(awaitTask(SiteConfigService::fetchConfig()));
  EXPECT_TRUE(SiteConfigService::isEmailVerify());
}

// A session check has three results. 401, 403 and an answer that says `is_login` is false mean
// refused, and the session goes. A server error, an unusable answer or no connection proves
// nothing about the session, so the result is unknown and the session stays.
TEST_F(ApiClientTest, OnlyARefusalDropsTheStoredSession) {
  struct Case {
    const char* name;
    std::optional<fake::Response> response;  // none: nobody listens
    SessionCheck check;
  } cases[] = {
      {"accepted", reply(200, R"({"status":"success","data":{"is_login":true}})"), SessionCheck::valid},
      {"401", reply(401, R"({"message":"未登录"})"), SessionCheck::refused},
      {"403", reply(403, R"({"status":"fail","message":"未登录或登陆已过期"})"), SessionCheck::refused},
      {"says not logged in", reply(200, R"({"status":"success","data":{"is_login":false}})"), SessionCheck::refused},
      {"200 with status fail is an error", reply(200, R"({"status":"fail","message":"x"})"), SessionCheck::unknown},
      {"500", reply(500, R"({"message":"boom"})"), SessionCheck::unknown},
      {"502 HTML", reply(502, "<html/>", "text/html"), SessionCheck::unknown},
      {"time-out", fake::Response{200, {}, {}, 0, true}, SessionCheck::unknown},
      {"connection refused", std::nullopt, SessionCheck::unknown},
  };
  for (const auto& c : cases) {
    // Declared outside the branch so that the server is still there when the call below is made;
    // it stays null for the row in which nobody listens.
    std::unique_ptr<fake::HttpServer> server;
    AppConfig config;
    if (c.response) {
      server = std::make_unique<fake::HttpServer>([&](const fake::Request&) { return *c.response; });
      config.domain = {server->url(QString()).toString()};
    } else {
      config.domain = {QStringLiteral("http://127.0.0.1:1")};
    }
    AppConfigService::setConfigForTesting(config);
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer s"), QStringLiteral("t")));
    EXPECT_EQ(awaitTask(UserApi::checkLogin()), c.check) << c.name;
    const bool kept = c.check != SessionCheck::refused;
    EXPECT_EQ(AuthService::isLoggedIn(), kept) << c.name;
    // Reads the session back from the store. The check before it saw the copy in memory, and a
    // session dropped there alone would return at the next load.
    awaitTask(AuthService::loadAuthFromLocal());
    EXPECT_EQ(AuthService::isLoggedIn(), kept) << c.name << " (stored)";
  }
  // Without a session nothing is asked.
  awaitTask(AuthService::logout());
  fake::HttpServer server([](const fake::Request&) { return reply(200, R"({"status":"success"})"); });
  usePanel(server);
  EXPECT_EQ(awaitTask(UserApi::checkLogin()), SessionCheck::refused);
  // Without a session the result is refused straight away, even though this server would have
  // accepted the call.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApiClientTest, ALateRefusalDropsOnlyTheSessionItChecked) {
  fake::HttpServer server([](const fake::Request&) {
    auto refused = reply(401, R"({"message":"未登录"})");
    // The delay leaves room for the new login to be saved before the refusal of the old session
    // arrives.
    refused.delayMs = 100;
    return refused;
  });
  usePanel(server);
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer old"), QStringLiteral("t-old")));
  // The check is started but not yet awaited. Its request already carries the old value, as the
  // recorded header shows further down, so the refusal belongs to a session that is no longer the
  // current one.
  auto check = UserApi::checkLogin();
  // A new login lands while the check of the old session is on its way.
  auto login = AuthService::saveAuth(QStringLiteral("Bearer new"), QStringLiteral("t-new"));
  (void)login;
  // The result is unknown and not refused: the panel has judged the old session and said nothing
  // about the new one.
  EXPECT_EQ(awaitTask(check), SessionCheck::unknown);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests().front().header("authorization"), QByteArray("Bearer old"));
  EXPECT_EQ(AuthService::authData(), QStringLiteral("Bearer new"));
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_EQ(AuthService::authData(), QStringLiteral("Bearer new"));
  EXPECT_EQ(AuthService::token(), QStringLiteral("t-new"));
}

// A 401 or 403 to any call that carried the session ends that session, as
// the start-up check ends a refused one: gone from memory and from the store,
// told once however many calls the panel refused together. Every other
// failure keeps it, and a refusal of a call that carried no session (a wrong
// password) or an older session ends nothing.
TEST_F(ApiClientTest, ARefusalOfASignedInCallEndsThatSessionOnce) {
  // Holds every answer back for 50 ms so that the calls started together are all under way before
  // the first refusal comes in. It works on its own copy, which leaves the table's responses
  // unchanged.
  auto late = [](fake::Response response) {
    response.delayMs = 50;
    return response;
  };
  struct Case {
    const char* name;
    std::optional<fake::Response> response;  // none: nobody listens
    bool ends;
  } cases[] = {
      {"401", reply(401, R"({"message":"未登录"})"), true},
      {"403 with the panel's envelope", reply(403, R"({"status":"fail","message":"未登录或登陆已过期"})"), true},
      {"403 as an HTML page", reply(403, "<html>Forbidden</html>", "text/html"), true},
      {"500", reply(500, R"({"message":"boom"})"), false},
      {"502 HTML", reply(502, "<html/>", "text/html"), false},
      {"HTML with 200", reply(200, "<html>portal</html>", "text/html"), false},
      {"422", reply(422, R"({"message":"参数错误"})"), false},
      {"a body cut short", fake::Response{200, {{"Content-Type", "application/json"}}, R"({"status":)", 0, false, 4096},
       false},
      {"no answer", fake::Response{200, {}, {}, 0, true}, false},
      {"connection refused", std::nullopt, false},
  };
  int expired = 0;
  int loggedOut = 0;
  // Serves as the context of both connections. It is declared after the counters and so destroyed
  // before them, which cuts the connections while the counters still exist; the logout in
  // `TearDown` can then no longer reach them.
  QObject watcher;
  QObject::connect(&AuthService::events(), &AuthEvents::sessionExpired, &watcher, [&] { ++expired; });
  QObject::connect(&AuthService::events(), &AuthEvents::loggedOut, &watcher, [&] { ++loggedOut; });
  for (const auto& c : cases) {
    std::unique_ptr<fake::HttpServer> server;
    AppConfig config;
    if (c.response) {
      server = std::make_unique<fake::HttpServer>([&](const fake::Request&) { return late(*c.response); });
      config.domain = {server->url(QString()).toString()};
    } else {
      config.domain = {QStringLiteral("http://127.0.0.1:1")};
    }
    AppConfigService::setConfigForTesting(config);
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer s"), QStringLiteral("t")));
    // Set to zero after the session has been saved, so that signals from the previous row or from
    // this setup are not counted.
    expired = loggedOut = 0;
    // Three pages' calls at once, as the home loads.
    auto info = UserApi::getUserInfo();
    auto subscribe = UserApi::getSubscribe();
    auto notices = UserApi::getNotices();
    // All three calls have been started before the first is awaited. Each must report its own
    // failure, while the session ends and its signals are sent once for all of them.
    for (auto* call : {&info, &subscribe, &notices}) EXPECT_FALSE(awaitTask(*call).success) << c.name;
    EXPECT_EQ(AuthService::isLoggedIn(), !c.ends) << c.name;
    EXPECT_EQ(expired, c.ends ? 1 : 0) << c.name << ": one notice for the calls refused together";
    EXPECT_EQ(loggedOut, c.ends ? 1 : 0) << c.name;
    awaitTask(AuthService::loadAuthFromLocal());
    EXPECT_EQ(AuthService::isLoggedIn(), !c.ends) << c.name << " (stored)";
  }

  fake::HttpServer refusing([&](const fake::Request&) { return late(reply(403, R"({"message":"未登录"})")); });
  usePanel(refusing);
  // No session sent (a sign-in page's call): nothing to end.
  awaitTask(AuthService::logout());
  expired = 0;
  EXPECT_FALSE(awaitTask(UserApi::login(QStringLiteral("a@b.c"), QStringLiteral("wrong-password"))).success);
  EXPECT_EQ(expired, 0);
  // A new login while an older session's call is refused keeps the new one.
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer old"), QStringLiteral("t-old")));
  // Sent with the old session and left running while the next line replaces that session. The
  // refusal then finds a different one in place and must leave it alone, both its value and the
  // count of notices.
  auto old = UserApi::getOrders();
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer new"), QStringLiteral("t-new")));
  EXPECT_FALSE(awaitTask(old).success);
  EXPECT_EQ(AuthService::authData(), QStringLiteral("Bearer new"));
  EXPECT_EQ(expired, 0);
}

// The panel's message reaches the pages bounded: a few lines of at most a
// couple of hundred characters, cut ones ending in "…"; short ones as they are.
TEST_F(ApiClientTest, APanelMessageIsShownBounded) {
  // The character takes one UTF-16 unit, so lengths in `QString` equal counts of characters here.
  // The same prefix also serves as the expected text for the longer inputs, since they repeat the
  // same character.
  const QString longText = QString(3000, QChar(0x9519));
  // Four of the six lines are kept, and the "…" follows the fourth directly with no line break
  // between them.
  const QString lines = QStringLiteral("一\n二\n三\n四\n五\n六");
  struct Case {
    const char* name;
    QString message;
    QString shown;
  } cases[] = {
      {"short", QStringLiteral("邮箱或密码错误"), QStringLiteral("邮箱或密码错误")},
      {"3000 characters", longText, longText.left(ApiResponse::kShownMessageLength) + QStringLiteral("…")},
      {"six lines", lines, QStringLiteral("一\n二\n三\n四…")},
      {"100,000 characters", QString(100000, QChar(0x9519)),
       longText.left(ApiResponse::kShownMessageLength) + QStringLiteral("…")},
      {"an error page of many lines", QStringLiteral("<p>502</p>\n").repeated(100000),
       QStringLiteral("<p>502</p>\n<p>502</p>\n<p>502</p>\n<p>502</p>…")},
  };
  for (const auto& c : cases) {
    fake::HttpServer server([&](const fake::Request&) {
      return reply(422, QByteArray::fromStdString(Json{{"message", c.message.toStdString()}}.dump()));
    });
    usePanel(server);
    const auto response = awaitTask(ApiClient::instance().get(QStringLiteral("/user/info")));
    EXPECT_EQ(response.message, c.shown) << c.name;
    EXPECT_EQ(response.failureText(), c.shown) << c.name;
  }
  // Ten million characters (past what a call waits for under the sanitizers),
  // as the answer's reader takes them.
  EXPECT_EQ(ApiResponse::shownMessage(QString(10000000, QChar(0x9519))),
            longText.left(ApiResponse::kShownMessageLength) + QStringLiteral("…"));
  // Never half of a character outside the basic plane.
  const QString faces = QString(200, QChar(0x0061)).left(ApiResponse::kShownMessageLength - 1) + QStringLiteral("😀😀");
  // Each face takes two UTF-16 units, and the first one starts at the last place the limit allows.
  // A cut at the limit would split it, so the text ends one unit earlier. The 200 letters it is
  // built from suffice while `kShownMessageLength` is at most 201; a larger limit needs more of
  // them.
  EXPECT_EQ(ApiResponse::shownMessage(faces), faces.left(ApiResponse::kShownMessageLength - 1) + QStringLiteral("…"));
}

// A redirect re-sends the body and the "Authorization" value, so it is followed
// only on the panel's own origin.
TEST_F(ApiClientTest, RedirectsStayOnThePanelsOrigin) {
  fake::HttpServer elsewhere([](const fake::Request&) { return reply(200, R"({"status":"success","data":1})"); });
  const auto away = elsewhere.url(QStringLiteral("/passport/auth/login")).toString().toUtf8();
  // `/here` leads to `/moved` on this server, and any other path but `/moved` leads to the second
  // server. Status 307 asks the client to repeat the method and the body, which is why following
  // it to another origin would hand over the password too.
  fake::HttpServer server([&](const fake::Request& request) {
    if (request.target == "/moved") return reply(200, R"({"status":"success","data":2})");
    fake::Response moved{307, {{"Location", request.target == "/here" ? QByteArray("/moved") : away}}, {}};
    return moved;
  });
  usePanel(server);
  awaitTask(AuthService::saveAuth(QStringLiteral("Bearer secret"), QStringLiteral("t")));
  const Json body{{"email", "a@b.c"}, {"password", "secret-password"}};
  const auto refused = awaitTask(ApiClient::instance().post(QStringLiteral("/there"), body));
  EXPECT_FALSE(refused.success);
  // The redirect not followed is the answer: told in the account pages' language.
  EXPECT_EQ(refused.message, QStringLiteral("请求失败: 307"));
  // The same origin under another name is another origin too.
  AppConfig config;
  config.domain = {server.url(QString(), QStringLiteral("localhost")).toString()};
  AppConfigService::setConfigForTesting(config);
  EXPECT_FALSE(awaitTask(ApiClient::instance().post(QStringLiteral("/there"), body)).success);
  // The failed results alone would not show this: the second server must not have received a
  // single request, neither its body nor its header.
  EXPECT_TRUE(elsewhere.requests().empty());

  usePanel(server);
  const auto followed = awaitTask(ApiClient::instance().post(QStringLiteral("/here"), body));
  EXPECT_TRUE(followed.success);
  EXPECT_EQ(followed.data, 2);
  // The relative `Location` was resolved against the panel's address, and the repeated request
  // still carries the session, as it may on the same origin.
  ASSERT_EQ(server.requests().back().target, QByteArray("/moved"));
  EXPECT_EQ(server.requests().back().header("authorization"), QByteArray("Bearer secret"));
}

}  // namespace

namespace {

// A login counts as successful if the answer is accepted and `auth_data` is a JSON text that is
// not blank. The token is optional and is converted to text, so 12345 is stored as "12345", and a
// login without one clears the earlier token. In every failing row the session from before the
// attempt stays untouched.
TEST_F(ApiClientTest, LoginSucceedsOnlyWithASessionAndStoresItsTextForms) {
  const auto noSession = std::optional<QString>(QStringLiteral("登录失败：服务器未返回登录凭据"));
  struct Case {
    const char* name;
    fake::Response response;
    bool success;
    std::optional<QString> message;  // what the page shows
    std::optional<QString> authData;  // the session afterwards
    std::optional<QString> token;
  } cases[] = {
      {"numeric token", reply(200, R"({"status":"success","data":{"token":12345,"auth_data":"Bearer n"}})"), true,
       std::nullopt, QStringLiteral("Bearer n"), QStringLiteral("12345")},
      {"no token", reply(200, R"({"status":"success","data":{"auth_data":"Bearer m"}})"), true, std::nullopt,
       QStringLiteral("Bearer m"), std::nullopt},
      {"refused keeps the panel's message", reply(422, R"({"message":"邮箱或密码错误"})"), false,
       QStringLiteral("邮箱或密码错误"), QStringLiteral("Bearer before"), QStringLiteral("before")},
      // An accepted answer without a session is no login: a proxy's page, a
      // bare text, an object without (or with an empty) `auth_data`.
      {"HTTP 200 with an HTML page", reply(200, "<html><body>portal</body></html>", "text/html"), false,
       QStringLiteral("请求失败"), QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"HTTP 200 with JSON that does not parse", reply(200, "{\"status\":"), false, QStringLiteral("请求失败"),
       QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"success without an object", reply(200, R"({"status":"success","data":"ok","message":"操作成功"})"), false,
       noSession, QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"object without auth_data", reply(200, R"({"status":"success","data":{"token":"t"}})"), false, noSession,
       QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"empty auth_data", reply(200, R"({"status":"success","data":{"token":"t","auth_data":""}})"), false,
       noSession, QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"null auth_data", reply(200, R"({"data":{"auth_data":null}})"), false, noSession,
       QStringLiteral("Bearer before"), QStringLiteral("before")},
      // Only a JSON text is a session: "true" or "12" stored would be sent back and refused.
      {"true auth_data", reply(200, R"({"status":"success","data":{"token":"t","auth_data":true}})"), false,
       noSession, QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"numeric auth_data", reply(200, R"({"status":"success","data":{"token":"t","auth_data":12}})"), false,
       noSession, QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"object auth_data", reply(200, R"({"status":"success","data":{"auth_data":{"v":"Bearer x"}}})"), false,
       noSession, QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"list auth_data", reply(200, R"({"status":"success","data":{"auth_data":["Bearer x"]}})"), false,
       noSession, QStringLiteral("Bearer before"), QStringLiteral("before")},
      {"blank auth_data", reply(200, R"({"status":"success","data":{"auth_data":"  "}})"), false, noSession,
       QStringLiteral("Bearer before"), QStringLiteral("before")},
  };
  for (const auto& c : cases) {
    fake::HttpServer server([&](const fake::Request&) { return c.response; });
    usePanel(server);
    // Gives each row a known session to start from, so that a failed login that changed or cleared
    // it would show.
    awaitTask(AuthService::saveAuth(QStringLiteral("Bearer before"), QStringLiteral("before")));
    const auto response = awaitTask(UserApi::login(QStringLiteral("a@b.c"), QStringLiteral("password")));
    EXPECT_EQ(response.success, c.success) << c.name;
    EXPECT_EQ(response.message, c.message) << c.name;
    EXPECT_EQ(AuthService::authData(), c.authData) << c.name;
    EXPECT_EQ(AuthService::token(), c.token) << c.name;
    // The HTTP status is kept even when the login is turned into a failure: a 200 without a
    // session still reports 200.
    EXPECT_EQ(response.statusCode, c.response.status) << c.name;
    ASSERT_EQ(server.requests().size(), 1u);
    // Parsing the body and writing it out again removes differences in spacing, so the contents
    // are compared and not the exact bytes.
    EXPECT_EQ(Json::parse(server.requests().front().body.toStdString()).dump(),
              R"({"email":"a@b.c","password":"password"})");
  }
  // Registration follows the same rule.
  fake::HttpServer wrongType([](const fake::Request&) {
    return reply(200, R"({"status":"success","data":{"auth_data":true}})");
  });
  usePanel(wrongType);
  // Clears the session in memory but leaves the store as it is. The last row above stored "Bearer
  // before", and the final check of this test relies on finding it there.
  awaitTask(AuthService::saveAuth(std::nullopt, std::nullopt));
  const auto registered = awaitTask(UserApi::register_(QStringLiteral("a@b.c"), QStringLiteral("password")));
  EXPECT_FALSE(registered.success);
  EXPECT_EQ(registered.message, QStringLiteral("注册失败：服务器未返回登录凭据"));
  EXPECT_FALSE(AuthService::isLoggedIn());
  awaitTask(AuthService::loadAuthFromLocal());
  EXPECT_EQ(AuthService::authData(), QStringLiteral("Bearer before")) << "nothing new was stored";
}

// Panel answers stop at the download limit of profiles, announced or not; the
// same holds for the remote configuration.
TEST_F(ApiClientTest, AnswersStopAtTheDownloadLimit) {
  // Announced: a limit lowered for the test, the length over it.
  fake::HttpServer announced([](const fake::Request&) {
    return reply(200, R"({"status":"success","data":")" + QByteArray(4096, 'x') + R"("})");
  });
  usePanel(announced);
  // The third value is the size limit in bytes. The answer carries 4096 filler characters, so it
  // exceeds 1024 whatever surrounds them.
  ApiClient::instance().setLimits({300ms, 2000ms, 1024});
  const auto stopped = awaitTask(UserApi::getPlans());
  EXPECT_FALSE(stopped.success);
  EXPECT_EQ(stopped.message, QStringLiteral("请求出错: 回复超过 1 KiB，已停止接收"));
  // Leaving out the third value brings back the normal size limit, so the same answer now passes.
  // The longer times are needed further down, where tens of megabytes are transferred.
  ApiClient::instance().setLimits({5000ms, 60'000ms});
  EXPECT_TRUE(awaitTask(UserApi::getPlans()).success) << "under the limit of every download";

  // Streamed without a length, past the real limit, by the stand-in panel.
  accel_test::PanelProcess panel;
  // Skipping here ends the test, but the part with the announced length has already been checked
  // by then.
  if (!panel.running()) GTEST_SKIP() << "the stand-in panel is not built beside the tests";
  AppConfig config;
  config.domain = {panel.base()};
  AppConfigService::setConfigForTesting(config);
  // With the limit of 64 MiB this makes 80 MiB of filler, clearly past the point where receiving
  // has to stop.
  const qint64 huge = kDownloadSizeLimit + (16 << 20);
  // Both answers would be whole and good once read to their end.
  const std::pair<const char*, std::string> answers[] = {
      {"/user/plan/fetch", R"({"status":"success","data":[],"padding":")"},
      {"/web-config_tg.json", R"({"domain":[")" + panel.base().toStdString() + R"("],"notes":")"}};
  // Each head opens a text that the filler continues and the tail `"}` closes, so the complete
  // answer would be a valid object. A failure can then come from the size and not from broken
  // JSON.
  for (const auto& [path, head] : answers) {
    const auto set = awaitTask(ApiClient::instance().post(
        QStringLiteral("/_standin/answers"), Json{{"path", path},
                                                  {"contentType", "application/json"},
                                                  {"body", head},
                                                  {"fillBytes", huge},
                                                  {"tail", "\"}"}}));
    ASSERT_TRUE(set.success) << path;
  }
  const auto plans = awaitTask(UserApi::getPlans());
  EXPECT_FALSE(plans.success);
  EXPECT_EQ(plans.message, QStringLiteral("请求出错: 回复超过 64 MiB，已停止接收"));
  EXPECT_TRUE(plans.data.is_null());

  accelSettings().storageUrls = {panel.base() + QStringLiteral("/web-config_tg.json")};
  // Drops the configuration that has pointed to the panel so far. It has to come after the posts
  // above, which needed that address, and before the fetch, so that a configuration found
  // afterwards could come from the fetch alone.
  AppConfigService::resetForTesting();
  AppConfigService::setLimits({5000ms, 60'000ms, 5000ms, 15'000ms});
  EXPECT_FALSE(awaitTask(AppConfigService::fetchConfig()).has_value());
  EXPECT_FALSE(AppConfigService::config().has_value());
  AppConfigService::setLimits({});
}

TEST(AccelSettingsTest, ReadFromTheEnvironment) {
  // Mixes a comma, double spaces and blanks at both ends. Three addresses must come out, with no
  // empty entries between them.
  qputenv("NORVALE_ACCEL_CONFIG_URLS", " https://a.test/web-config_tg.json,https://b.test/c.json  http://127.0.0.1:9/x ");
  // Set but empty, which must count as not given, so that the key is taken from the file named
  // below.
  qputenv("NORVALE_ACCEL_CONFIG_KEY", "");
  QTemporaryDir dir;
  const auto keyFile = dir.filePath(QStringLiteral("key"));
  QFile file(keyFile);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The blanks and the line break around the key have to be trimmed, as a text file usually ends
  // with a line break.
  file.write("  S0VZ\n");
  file.close();
  qputenv("NORVALE_ACCEL_CONFIG_KEY_FILE", keyFile.toUtf8());
  qputenv("NORVALE_ACCEL_LOOPBACK_HTTP", "1");
  auto settings = AccelSettings::fromEnvironment();
  EXPECT_EQ(settings.storageUrls.size(), 3u);
  EXPECT_EQ(settings.storageUrls[1], QStringLiteral("https://b.test/c.json"));
  EXPECT_EQ(settings.configPrivateKey, QStringLiteral("S0VZ"));
  EXPECT_TRUE(settings.allowLoopbackHttp);
  // https is allowed for any host, http for a loopback host and only while the flag is set. An
  // address with a user name and password is refused in spite of https, and other schemes are
  // refused whatever the flag says.
  struct Case {
    const char* url;
    bool loopbackAllowed;
    bool allowed;
  } cases[] = {
      {"https://panel.test", false, true},         {"http://panel.test", true, false},
      {"http://127.0.0.1:8080", true, true},       {"http://127.0.0.1:8080", false, false},
      {"http://localhost:1", true, true},          {"http://[::1]:1", true, true},
      {"https://user:pw@panel.test", false, false}, {"ftp://panel.test", true, false},
      {"javascript:alert(1)", true, false},
  };
  for (const auto& c : cases) {
    settings.allowLoopbackHttp = c.loopbackAllowed;
    EXPECT_EQ(settings.isAllowedRemoteUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
  }
  // Only a build that carries the stand-ins honours the variable (this one does; a Windows build never).
  EXPECT_TRUE(AccelSettings::buildCarriesStandIns());
  // The variable is still "1" here, so the flag comes out false because of the argument and not
  // because of the environment.
  const auto withoutStandIns = AccelSettings::fromEnvironment(false);
  EXPECT_FALSE(withoutStandIns.allowLoopbackHttp);
  EXPECT_FALSE(withoutStandIns.isAllowedRemoteUrl(QUrl(QStringLiteral("http://127.0.0.1:8080"))));
  EXPECT_TRUE(withoutStandIns.isAllowedRemoteUrl(QUrl(QStringLiteral("https://panel.test"))));
  // Environment variables last as long as the process, so they are removed to keep later tests
  // from reading them.
  for (const char* name : {"NORVALE_ACCEL_CONFIG_URLS", "NORVALE_ACCEL_CONFIG_KEY", "NORVALE_ACCEL_CONFIG_KEY_FILE",
                           "NORVALE_ACCEL_LOOPBACK_HTTP"})
    qunsetenv(name);
}

}  // namespace
