/*
 * Answers a client's subscription-panel API over local HTTP from accounts, orders and tickets that
 * one Panel object holds. The server passes a request to handle, which sends test hooks to
 * standIn, records the rest, applies any answer a test has set, and checks the members of known
 * endpoints before calling route. route serves configuration, downloads, payment pages and guest
 * calls, then finds the account by its authorization header and hands over to user. Both sides
 * work on the same accounts_, answers_ and options_, so a hook changes what later API calls see.
 * Listen first, because the links handed out contain the server's port.
 */
#include "panel.h"

#include <QUrl>
#include <algorithm>
#include <variant>

#include "config_cipher.h"
#include "endpoints.h"
#include "payment_page.h"

namespace panel {

namespace {

// Matched in handle and joined to the base URL in the notice list, so the link given out and the
// path served stay the same.
constexpr const char* kNoticeBannerPath = "/static/notice-banner.bmp";

// Used both to build the subscription links in user and to match the download in route.
constexpr auto kSubscriptionPath = "/api/v1/client/subscribe";

// The proxy names are repeated in the groups, and the rule names the first group, so a renamed
// entry has to be changed in each place. The text starts right after the opening bracket so that
// the download has no blank first line.
const char* kSubscriptionYaml = R"(mixed-port: 7890
mode: rule
log-level: info
proxies:
  - {name: 香港 01, type: ss, server: 192.0.2.11, port: 8388, cipher: aes-128-gcm, password: demo}
  - {name: 日本 01, type: ss, server: 192.0.2.12, port: 8388, cipher: aes-128-gcm, password: demo}
  - {name: 美国 01, type: ss, server: 192.0.2.13, port: 8388, cipher: aes-128-gcm, password: demo}
proxy-groups:
  - {name: 节点选择, type: select, proxies: [自动选择, 香港 01, 日本 01, 美国 01]}
  - {name: 自动选择, type: url-test, proxies: [香港 01, 日本 01, 美国 01], url: "http://www.gstatic.com/generate_204", interval: 300}
rules:
  - MATCH,节点选择
)";

HttpResponse json(const Json& body, int status = 200) {
  return HttpResponse{status, "application/json", {}, QByteArray::fromStdString(body.dump())};
}

// The success envelope; data may be a bare value such as true or a trade number as well as an
// object or a list.
HttpResponse ok(const Json& data) { return json(Json{{"status", "success"}, {"message", "操作成功"}, {"data", data}}); }

// Uses the keys of the success envelope with null data, so a client can parse either one the same
// way.
HttpResponse fail(const std::string& message, int status = 400) {
  return json(Json{{"status", "fail"}, {"message", message}, {"data", nullptr}}, status);
}

// A missing or null member gives an empty text, which lets callers test empty() for required
// members. A number gives its JSON form, so 5 reads as "5".
std::string text(const Json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

// Gives no value for a missing member, a fraction, a boolean or null, so callers can tell a bad
// member from a zero.
std::optional<long long> integer(const Json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<long long>();
  if (!found->is_string()) return std::nullopt;
  // Members that the client passes on as its screens hold them (the plan id) may be texts.
  bool ok = false;
  // The whole text has to be a decimal number: "12" gives 12, "12a" gives none. The local ok hides
  // the envelope function of that name within this function.
  const auto value = QString::fromStdString(found->get<std::string>()).toLongLong(&ok, 10);
  return ok ? std::optional<long long>(value) : std::nullopt;
}

// The combinations of /user/order/save: a plan's period (with a coupon), the
// traffic reset, or a deposit with its amount and plan 0.
std::optional<std::string> orderSaveRefusal(const Json& body) {
  // Checks only which members go together and returns the message of the first conflict. Prices
  // and amounts are checked afterwards in the save branch of user.
  const auto period = text(body, "period");
  const bool coupon = body.contains("coupon_code");
  const bool amount = body.contains("deposit_amount");
  if (period == "deposit") {
    if (!amount) return "缺少参数: deposit_amount";
    if (coupon) return "未知参数: coupon_code";
    // An optional without a value also compares unequal to 0, so a deposit with a missing or
    // unreadable plan_id is refused here too, while 0 and "0" pass.
    if (integer(body, "plan_id") != 0) return "充值订单的 plan_id 应为 0";
    return std::nullopt;
  }
  // From here on the period is not a deposit, so an amount would contradict the plan's own price.
  if (amount) return "未知参数: deposit_amount";
  if (period == "reset_price" && coupon) return "未知参数: coupon_code";
  return std::nullopt;
}

Json orderJson(const Order& order) {
  Json plan = Json::object();
  // When the lookup finds no plan the member stays an empty object rather than null, unlike the
  // plan member of getSubscribe.
  if (const auto found = Accounts::plan(order.planId)) plan = Json{{"id", order.planId}, {"name", (*found)["name"]}};
  return Json{{"trade_no", order.tradeNo}, {"status", order.status},       {"type", order.type},
              {"period", order.period},    {"plan_id", order.planId},      {"plan", plan},
              {"total_amount", order.totalAmount}, {"created_at", order.createdAt}};
}

Json ticketJson(const Ticket& ticket, bool withMessages) {
  Json out{{"id", ticket.id},         {"subject", ticket.subject},         {"level", ticket.level},
           {"status", ticket.status}, {"reply_status", ticket.replyStatus}, {"created_at", ticket.createdAt},
           {"updated_at", ticket.createdAt}};
  // The ticket list leaves the conversation out; only the request for a single ticket asks for it.
  if (withMessages) out["message"] = ticket.messages;
  return out;
}

// Searches one account only, so a trade number of another user counts as unknown. The pointer
// leads to the stored order itself, and writing through it changes the account.
Order* findOrder(Account& account, const std::string& tradeNo) {
  for (auto& order : account.orders)
    if (order.tradeNo == tradeNo) return &order;
  return nullptr;
}

// The demo notice's picture: a small banner, a blue gradient as an uncompressed
// 24-bit BMP (the panel links no picture library).
QByteArray noticeBannerBmp() {
  constexpr int kWidth = 480;
  constexpr int kHeight = 160;
  constexpr int kRow = kWidth * 3;  // a multiple of four: no padding
  // The pixels start after the 14-byte file header and the 40-byte info header.
  constexpr int kHeader = 54;
  // Zero filling also sets the header fields not written below, among them the compression field,
  // where 0 means uncompressed. The size is 54 + 1440 * 160 = 230454 bytes.
  QByteArray bmp(kHeader + kRow * kHeight, '\0');
  // BMP numbers are little-endian: the width 480, or 0x01E0, is written as E0 01 00 00.
  const auto put = [&bmp](int at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, static_cast<quint32>(bmp.size()), 4);
  put(10, kHeader, 4);
  put(14, 40, 4);
  put(18, kWidth, 4);
  // A positive height means that the rows are stored from the bottom up, so y = 0 below is the
  // lowest row of the picture.
  put(22, kHeight, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<quint32>(kRow * kHeight), 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Runs from 0 at the bottom left to 638 * 255 / 640 = 254 at the top right, which keeps each
      // colour below between its two end values and within one byte.
      const int t = (x + y) * 255 / (kWidth + kHeight);
      const int at = kHeader + y * kRow + x * 3;  // blue, green, red
      bmp[at] = static_cast<char>(0x8a + (0xf6 - 0x8a) * t / 255);
      bmp[at + 1] = static_cast<char>(0x3a + (0x82 - 0x3a) * t / 255);
      bmp[at + 2] = static_cast<char>(0x1e + (0x3b - 0x1e) * t / 255);
    }
  return bmp;
}

}  // namespace

// The match is exact and case-sensitive; the payment hook turns the empty result into a 422.
std::optional<Options::Payment> paymentFromText(const QString& text) {
  if (text == QLatin1String("instant")) return Options::Payment::instant;
  if (text == QLatin1String("page")) return Options::Payment::page;
  return std::nullopt;
}

// The callback holds this, so the panel has to stay at one address while the server can call it.
// server_ is declared last in the class, so the members that handle uses are built before it and
// destroyed after it.
Panel::Panel(Options options)
    : options_(std::move(options)), server_([this](const HttpRequest& request) { return handle(request); }) {}

bool Panel::listen(quint16 port) { return server_.listen(port); }

// Asks the server for its port at each call. The loopback address means that the links work only
// for a client on the same machine.
QString Panel::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

// Builds one configuration and then wraps it as the form asks, so the forms differ in encoding and
// not in content. The domain entry points the client back to this panel.
HttpResponse Panel::remoteConfig(const QString& form) const {
  const Json config{{"domain", Json::array({baseUrl().toStdString()})},
                    {"version", {{"windows", "0.1.0"}, {"macos", "0.1.0"}, {"android", "0.1.0"}}},
                    {"minSupportedVersion", "0.0.1"},
                    {"download", "https://lumvik.example/download"},
                    {"notes", "演示面板"},
                    {"website", "https://lumvik.example"},
                    {"invitationWebsite", "https://lumvik.example/register"},
                    {"customerServiceType", ""},
                    {"customerServiceToken", ""}};
  const auto plain = QByteArray::fromStdString(config.dump());
  HttpResponse response{200, "text/plain; charset=utf-8", {}, {}};
  // Turns an exception, such as one thrown while enciphering, into a 500 that carries its text, so
  // that it does not leave the handler.
  try {
    if (form == QLatin1String("plain")) {
      response.body = plain;
    } else if (form == QLatin1String("base64")) {
      response.body = plain.toBase64();
    } else if (form == QLatin1String("encrypted")) {
      response.body = encipher(plain, options_.privateKey).toLatin1();
    } else if (form == QLatin1String("base64-encrypted")) {
      // Here the enciphered text becomes the member of a small JSON object, and that whole object
      // is then Base64 encoded. The encrypted form sends the bare enciphered text instead.
      const Json outer{{"encrypted", encipher(plain, options_.privateKey).toStdString()}};
      response.body = QByteArray::fromStdString(outer.dump()).toBase64();
    } else {
      return HttpResponse{404, "text/plain", {}, "no such form"};
    }
  } catch (const std::exception& error) {
    return HttpResponse{500, "text/plain", {}, error.what()};
  }
  return response;
}

// The order of the steps matters: hooks and the banner leave early, the request is recorded, stale
// orders are closed, and only then is an answer chosen.
HttpResponse Panel::handle(const HttpRequest& request) {
  const auto path = request.path;
  // Taken first, so a hook call is not recorded among the client's requests and cannot itself be
  // replaced or delayed through answers_.
  if (path.startsWith("/_standin/")) return standIn(request);
  // The demo notice's picture is no API call: it is served and not recorded.
  if (request.method == "GET" && path == kNoticeBannerPath)
    return HttpResponse{200, "image/bmp", {}, noticeBannerBmp()};
  const auto contentType = request.header("content-type").value_or(QByteArray());
  // Recorded before any check, so a test also sees requests that are refused or get a replacement.
  // An absent header is stored as an empty text.
  recorded_.push_back(Json{{"method", request.method.toStdString()},
                           {"path", path.toStdString()},
                           {"query", request.query.toStdString()},
                           {"contentType", contentType.toStdString()},
                           {"authorization", request.header("authorization").value_or(QByteArray()).toStdString()},
                           {"body", request.body.toStdString()}});
  expireOrders();

  const auto set = answers_.find(path);
  // A replacement skips the member checks and the routing, so the request changes no account. It
  // carries its own delay.
  if (set != answers_.end() && set->second.replacement) return *set->second.replacement;
  const int delayMs = set != answers_.end() ? set->second.delayMs : 0;

  // The API's endpoints take only their own method, encoding and members.
  Json body = Json::object();
  HttpResponse response;
  // A path without an endpoint entry goes on to route with an empty object as its body.
  if (const auto* endpoint = findEndpoint(path)) {
    auto members = readMembers(*endpoint, request);
    // The refusal has to be ruled out before the std::get below, which throws when the variant
    // holds the other type. Refusals are delayed like other answers.
    if (const auto* refusal = std::get_if<Refusal>(&members)) {
      response = fail(refusal->message, refusal->status);
      response.delayMs = delayMs;
      return response;
    }
    body = std::move(std::get<Json>(members));
  }
  response = route(request, body);
  // Takes the longer delay instead of adding them: a download slowed by 300 ms with a set delay of
  // 100 ms still waits 300 ms.
  response.delayMs = std::max(response.delayMs, delayMs);
  return response;
}

// Orders are stamped and expired by this clock, so a test that sets it controls both. Tickets,
// notices and the traffic log read nowSeconds() directly and do not follow it.
long long Panel::now() const { return options_.clock ? options_.clock() : nowSeconds(); }

// No timer runs; the check is made while requests are handled, before order states are read. An
// order therefore changes state at the next such request, not at the exact second.
void Panel::expireOrders() {
  if (options_.orderExpirySeconds <= 0) return;
  const auto time = now();
  for (auto* account : accounts_.all())
    for (auto& order : account->orders)
      if (order.status == 0 && time - order.createdAt >= options_.orderExpirySeconds) order.status = 2;
}

// Lets a test read what the client sent and steer later answers. The requests hook returns before
// the expiry step, so reading the record leaves the orders as they are.
HttpResponse Panel::standIn(const HttpRequest& request) {
  const auto& path = request.path;
  const bool post = request.method == "POST";
  if (path == "/_standin/requests") {
    auto answer = json(Json(recorded_));
    // The answer is built before the clearing, so the caller still receives the entries being
    // dropped. The presence of the clear parameter counts, not its value.
    if (request.queryValue(QStringLiteral("clear"))) recorded_.clear();
    return answer;
  }
  expireOrders();
  // With exceptions switched off, unreadable JSON gives a discarded value that is not an object,
  // which is why the hooks below test is_object() before reading members.
  const auto body = Json::parse(request.body.toStdString(), nullptr, false);
  if (path == "/_standin/answers" && post) {
    // {"path", "status", "contentType", "body", "fillBytes", "tail"} answers the path so
    // from now on; {"path", "delayMs"} alone delays its own answer; {"path"}
    // alone gives the path back to the panel.
    if (!body.is_object() || !body.contains("path") || !body["path"].is_string())
      return fail("path 应为文本", 422);
    // handle looks the path up by exact match, so the text has to equal the request's path,
    // without a query or pattern.
    const auto target = QByteArray::fromStdString(body["path"].get<std::string>());
    SetAnswer set;
    set.delayMs = static_cast<int>(integer(body, "delayMs").value_or(0));
    // Any one of these three members makes a full replacement; contentType or tail alone does not.
    if (body.contains("body") || body.contains("fillBytes") || body.contains("status")) {
      HttpResponse replacement;
      replacement.status = static_cast<int>(integer(body, "status").value_or(200));
      replacement.contentType = QByteArray::fromStdString(body.value("contentType", std::string("text/html")));
      // A text body is sent as it stands, while any other JSON value is sent in its serialised
      // form.
      const Json raw = body.value("body", Json(""));
      replacement.body = QByteArray::fromStdString(raw.is_string() ? raw.get<std::string>() : raw.dump());
      replacement.fillBytes = integer(body, "fillBytes").value_or(0);
      replacement.tail = QByteArray::fromStdString(body.value("tail", std::string()));
      // Copied because handle returns the replacement at once, without reaching the lines that
      // apply the delay.
      replacement.delayMs = set.delayMs;
      set.replacement = replacement;
    }
    // With no replacement and no positive delay there is nothing to keep, so the entry is removed
    // and the path behaves normally again.
    if (set.replacement || set.delayMs > 0)
      answers_[target] = set;
    else
      answers_.erase(target);
    return ok(true);
  }
  if (path == "/_standin/payment" && post) {
    const auto mode = body.is_object() ? paymentFromText(QString::fromStdString(text(body, "mode"))) : std::nullopt;
    if (!mode) return fail("mode 应为 instant 或 page", 422);
    // Affects checkouts from now on; orders already awaiting payment keep their state.
    options_.payment = *mode;
    return ok(true);
  }
  if (path == "/_standin/orders" && request.method == "GET") {
    Json orders = Json::array();
    for (auto* account : accounts_.all())
      for (const auto& order : account->orders) {
        auto entry = orderJson(order);
        entry["email"] = account->email;
        orders.push_back(std::move(entry));
      }
    return ok(orders);
  }
  if (path.startsWith("/_standin/orders/") && post) {
    // 17 is the length of "/_standin/orders/", so the rest of the path is the trade number.
    const auto found = accounts_.findOrder(path.mid(17).toStdString());
    if (!found.order) return fail("订单不存在", 404);
    const auto status = body.is_object() ? integer(body, "status") : std::nullopt;
    // A missing or non-integer status is refused before setStatus is called, and setStatus itself
    // decides whether the number is acceptable.
    if (!status || !Accounts::setStatus(*found.account, *found.order, static_cast<int>(*status)))
      return fail("status 应为 0 到 4", 422);
    return ok(orderJson(*found.order));
  }
  // Also reached when a known hook is called with the wrong method.
  return json(Json{{"message", "Not Found"}}, 404);
}

// The order is found by its trade number alone; no authorization header is read, since a browser
// opening the link has none to send.
HttpResponse Panel::payment(const HttpRequest& request) {
  // /pay/<trade_no>, and POST /pay/<trade_no>/pay or /pay/<trade_no>/cancel.
  const auto parts = request.path.mid(5).split('/');
  const auto found = accounts_.findOrder(parts.value(0).toStdString());
  if (!found.order) return missingPaymentPage();
  if (request.method == "GET" && parts.size() == 1) return paymentPage(*found.order);
  if (request.method != "POST" || parts.size() != 2) return missingPaymentPage();
  // Acts only on an order still awaiting payment, so pressing a button again, or after the order
  // has expired, changes nothing and merely leads back to the page.
  if (found.order->status == 0) {
    if (parts[1] == "pay")
      Accounts::setStatus(*found.account, *found.order, 3);
    else if (parts[1] == "cancel")
      Accounts::setStatus(*found.account, *found.order, 2);
    else
      return missingPaymentPage();
  }
  // Back to the page, so reloading it sends nothing again.
  HttpResponse back{303, "text/plain", {}, {}};
  // After a 303 the browser fetches this address with GET, which the GET branch above answers with
  // the order's new status.
  back.headers.append({QByteArray("Location"), QByteArray("/pay/") + parts[0]});
  return back;
}

// Tries the paths that need no login first, then requires an account for everything under /user/.
// The body holds members only when handle knew the endpoint; otherwise it is an empty object.
HttpResponse Panel::route(const HttpRequest& request, const Json& body) {
  const auto& path = request.path;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";

  // Object storage.
  if (get && path == "/web-config_tg.json") return remoteConfig(options_.configForm);
  // 13 is the 8 characters of "/config/" plus the 5 of ".json": "/config/plain.json" has 18, so 5
  // are taken, giving "plain". An unknown form gets the 404 of remoteConfig.
  if (get && path.startsWith("/config/") && path.endsWith(".json"))
    return remoteConfig(QString::fromLatin1(path.mid(8, path.size() - 13)));

  // Subscription download.
  if (get && path == kSubscriptionPath) {
    // A download is identified by the token in its link, not by the authorization header, so it
    // works without a login session.
    auto* account = accounts_.byToken(request.queryValue(QStringLiteral("token")).value_or(QString()).toStdString());
    if (!account) return HttpResponse{403, "text/plain", {}, "forbidden"};
    HttpResponse response{200, "text/yaml; charset=utf-8", {}, kSubscriptionYaml};
    response.headers.append({QByteArray("subscription-userinfo"), QStringLiteral("upload=%1; download=%2; total=%3; expire=%4")
                                                          .arg(account->upload)
                                                          .arg(account->download)
                                                          .arg(account->transferEnable)
                                                          .arg(account->expiredAt)
                                                          .toLatin1()});
    // The filename* form carries the name as percent-encoded UTF-8, because a plain header value
    // should stay within ASCII.
    response.headers.append(
        {QByteArray("content-disposition"), QByteArray("attachment; filename*=UTF-8''lumvik%E6%BC%94%E7%A4%BA.yaml")});
    // Slows the first of the two addresses that getSubscribe lists, so that the second one can win
    // a race between them.
    if (request.queryValue(QStringLiteral("line")) == QStringLiteral("1")) response.delayMs = options_.slowSubscriptionMs;
    return response;
  }
  // The demo payment page of the payment links.
  if (path.startsWith("/pay/")) return payment(request);

  // Guests.
  if (get && path == "/guest/comm/config")
    return ok(Json{{"is_email_verify", 1},
                   {"is_invite_force", 0},
                   {"email_whitelist_suffix", false},
                   {"is_recaptcha", 0},
                   {"recaptcha_site_key", ""},
                   {"app_description", "lumvik 演示面板"}});
  if (post && path == "/passport/auth/login") {
    auto* account = accounts_.byEmail(text(body, "email"));
    // An unknown address and a wrong password get the same answer.
    if (!account || account->password != text(body, "password")) return fail("邮箱或密码错误", 422);
    // Comes before authData is read for the reply; that value is what route later looks up from
    // the authorization header.
    accounts_.newSession(*account);
    return ok(Json{{"token", account->token}, {"is_admin", 0}, {"auth_data", account->authData}});
  }
  // The checks run from the address to the code and stop at the first failure, and the account is
  // added only after the last one. Any non-empty email code is accepted.
  if (post && path == "/passport/auth/register") {
    const auto email = text(body, "email");
    const auto password = text(body, "password");
    if (email.find('@') == std::string::npos) return fail("邮箱格式不正确", 422);
    if (password.size() < 8) return fail("密码至少8位", 422);
    if (accounts_.byEmail(email)) return fail("该邮箱已被注册", 422);
    if (text(body, "email_code").empty()) return fail("请输入邮箱验证码", 422);
    auto& account = accounts_.add(email, password);
    accounts_.newSession(account);
    return ok(Json{{"token", account.token}, {"is_admin", 0}, {"auth_data", account.authData}});
  }
  if (post && path == "/passport/comm/sendEmailVerify") {
    // The scene may be left out, but if it is present it has to be the password reset; an explicit
    // null reads as an empty text and is refused. No mail is sent and no code is stored.
    if (body.contains("scene") && text(body, "scene") != "forget_password") return fail("scene 无效", 422);
    if (text(body, "email").find('@') == std::string::npos) return fail("邮箱格式不正确", 422);
    return ok(true);
  }
  if (post && path == "/passport/auth/forget") {
    auto* account = accounts_.byEmail(text(body, "email"));
    if (!account) return fail("该邮箱不存在", 422);
    if (text(body, "email_code").empty()) return fail("邮箱验证码有误", 422);
    if (text(body, "password").size() < 8) return fail("密码至少8位", 422);
    account->password = text(body, "password");
    // Drops the old session's value, so the client has to log in again with the new password.
    account->authData.clear();
    return ok(true);
  }

  // Also catches a guest path called with the wrong method.
  if (!path.startsWith("/user/")) return json(Json{{"message", "Not Found"}}, 404);
  auto* account = accounts_.byAuthData(request.header("authorization").value_or(QByteArray()).toStdString());
  if (!account) return fail("未登录或登陆已过期", 403);
  return user(request, body, *account);
}

// Serves the calls that need a login, as a chain of tests that each return on a match. Changes go
// straight into the account passed by reference, so the next request sees them.
HttpResponse Panel::user(const HttpRequest& request, const Json& body, Account& account) {
  const auto& path = request.path;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  const auto query = [&](const char* key) { return request.queryValue(QString::fromLatin1(key)).value_or(QString()).toStdString(); };
  // The two links share the account's token and differ only in line, which route uses to decide on
  // the delay.
  const auto subscription = [&](const char* line) {
    return (baseUrl() + QString::fromLatin1(kSubscriptionPath) + QStringLiteral("?token=") +
            QString::fromStdString(account.token) + QStringLiteral("&line=") + QString::fromLatin1(line))
        .toStdString();
  };

  if (get && path == "/user/checkLogin") return ok(Json{{"is_login", true}, {"is_admin", false}});
  if (get && path == "/user/info")
    return ok(Json{{"email", account.email},           {"balance", account.balance},
                   {"commission_balance", account.commissionBalance}, {"auto_renewal", account.autoRenewal},
                   {"plan_id", account.planId},         {"expired_at", account.expiredAt},
                   {"transfer_enable", account.transferEnable}, {"created_at", nowSeconds() - 86400 * 90}});
  if (get && path == "/user/getSubscribe") {
    Json plan = nullptr;
    if (const auto found = Accounts::plan(account.planId)) plan = Json{{"id", account.planId}, {"name", (*found)["name"]}};
    // An account without a plan reports null for plan_id instead of 0.
    return ok(Json{{"plan_id", account.planId > 0 ? Json(account.planId) : Json(nullptr)},
                   {"plan", plan},
                   {"expired_at", account.expiredAt},
                   {"transfer_enable", account.transferEnable},
                   {"u", account.upload},
                   {"d", account.download},
                   {"email", account.email},
                   {"reset_day", 15},
                   {"subscribe_url", subscription("2")},
                   {"subscribe_list", Json::array({subscription("1"), subscription("2")})}});
  }
  if (get && path == "/user/comm/config")
    return ok(Json{{"currency", "CNY"},
                   {"currency_symbol", "¥"},
                   {"withdraw_methods", Json::array({"支付宝", "USDT"})},
                   {"withdraw_close", 0},
                   {"telegram_discuss_link", "https://t.me/lumvik_demo"}});
  if (get && path == "/user/reportClient") return ok(true);
  // The times are relative to the present, so the notices look one and two hours old whenever they
  // are fetched.
  if (get && path == "/user/notice/fetch")
    return ok(Json::array({Json{{"id", 1}, {"title", "欢迎使用 lumvik"}, {"content", "<p>这是演示面板的公告。</p>"},
                                {"img_url", baseUrl().toStdString() + kNoticeBannerPath}, {"tags", Json::array({"弹窗"})}, {"show", 1},
                                {"created_at", nowSeconds() - 3600}},
                           Json{{"id", 2}, {"title", "维护通知"}, {"content", "本周六凌晨维护。"}, {"tags", Json::array()},
                                {"show", 1}, {"created_at", nowSeconds() - 7200}}}));
  if (get && path == "/user/plan/fetch") return ok(Accounts::plans());
  if (get && path == "/user/order/getPaymentMethod")
    return ok(Json::array({Json{{"id", 1}, {"name", "支付宝"}, {"payment", "AlipayF2F"}},
                           Json{{"id", 2}, {"name", "USDT"}, {"payment", "Crypto"}}}));
  if (get && path == "/user/order/fetch") {
    Json orders = Json::array();
    // New orders are appended, so walking backwards lists the newest first.
    for (auto it = account.orders.rbegin(); it != account.orders.rend(); ++it) orders.push_back(orderJson(*it));
    return ok(orders);
  }
  if (get && (path == "/user/order/check" || path == "/user/order/detail")) {
    auto* order = findOrder(account, query("trade_no"));
    if (!order) return fail("订单不存在", 400);
    // check returns the bare status number, detail the whole order.
    return path == "/user/order/check" ? ok(order->status) : ok(orderJson(*order));
  }
  if (post && path == "/user/coupon/check") {
    if (text(body, "code") != kCoupon) return fail("优惠券无效", 400);
    return ok(Json{{"id", 1}, {"name", "九折券"}, {"code", kCoupon}, {"type", 2}, {"value", 10}});
  }
  // The order is built in a local variable and stored only at the end, so a refusal on the way
  // leaves the account unchanged.
  if (post && path == "/user/order/save") {
    if (const auto refusal = orderSaveRefusal(body)) return fail(*refusal, 422);
    Order order;
    // The random part keeps orders made within the same second apart.
    order.tradeNo = std::to_string(now()) + randomHex(4);
    order.period = text(body, "period");
    order.createdAt = now();
    order.planId = integer(body, "plan_id").value_or(0);
    if (order.period == "deposit") {
      const auto amount = integer(body, "deposit_amount");
      if (!amount || *amount <= 0) return fail("充值金额无效", 422);
      order.totalAmount = *amount;
    } else {
      const auto price = Accounts::price(order.planId, order.period);
      if (!price) return fail("该订阅周期无法购买", 422);
      order.totalAmount = *price;
      // The reset is tested first, because a reset usually names the account's current plan and
      // would otherwise count as type 2. In other cases the type keeps its default.
      if (order.period == "reset_price")
        order.type = 4;
      else if (account.planId == order.planId)
        order.type = 2;
      // Matches the 10 percent that coupon/check announces: 1990 becomes 1791, and fractions are
      // cut off, so 1995 becomes 1795. Another code is not refused here and leaves the price as it
      // is.
      if (text(body, "coupon_code") == kCoupon) order.totalAmount = order.totalAmount * 90 / 100;
    }
    account.orders.push_back(order);
    return ok(order.tradeNo);
  }
  if (post && path == "/user/order/cancel") {
    auto* order = findOrder(account, text(body, "trade_no"));
    if (!order || order->status != 0) return fail("只能取消待支付订单", 400);
    order->status = 2;
    return ok(true);
  }
  if (post && path == "/user/order/checkout") {
    auto* order = findOrder(account, text(body, "trade_no"));
    if (!order || order->status != 0) return fail("订单不存在或已支付", 400);
    if (text(body, "method").empty()) return fail("请选择支付方式", 422);
    // Paid at once, or left awaiting payment on the demo payment page.
    if (options_.payment == Options::Payment::instant) Accounts::complete(account, *order);
    return ok(baseUrl().toStdString() + "/pay/" + order->tradeNo);
  }
  if (post && path == "/user/update") {
    const auto value = integer(body, "auto_renewal");
    if (!value || (*value != 0 && *value != 1)) return fail("参数错误", 422);
    account.autoRenewal = static_cast<int>(*value);
    return ok(true);
  }
  if (post && path == "/user/redeemgiftcard") {
    if (text(body, "giftcard") != kGiftCard) return fail("礼品卡无效", 400);
    account.balance += 10000;
    return ok(true);
  }
  if (get && path == "/user/invite/fetch")
    return ok(Json{{"codes", [&] {
                      Json codes = Json::array();
                      for (const auto& code : account.inviteCodes) codes.push_back(Json{{"code", code}, {"pv", 3}});
                      return codes;
                    }()},
                   {"stat", Json::array({2, 1250, 0, 10, account.commissionBalance})}});
  // Changes state although it is a GET: each call adds another code.
  if (get && path == "/user/invite/save") {
    account.inviteCodes.push_back("INV" + randomHex(3));
    return ok(true);
  }
  if (get && path == "/user/invite/details") {
    // A missing or unreadable page number converts to 0 and is raised to 1. Later pages are empty
    // but still report the total of 1.
    const auto current = std::max(1, QString::fromStdString(query("current")).toInt());
    Json records = Json::array();
    if (current == 1)
      records.push_back(Json{{"id", 1}, {"order_amount", 1990}, {"get_amount", 199}, {"created_at", nowSeconds() - 86400}});
    return ok(Json{{"total", 1}, {"data", records}});
  }
  if (post && path == "/user/ticket/withdraw") {
    const auto amount = integer(body, "withdraw_amount");
    // The upper bound keeps the commission balance from going below zero.
    if (!amount || *amount <= 0 || *amount > account.commissionBalance) return fail("提现金额无效", 422);
    if (text(body, "withdraw_account").empty() || text(body, "withdraw_method").empty()) return fail("参数错误", 422);
    account.commissionBalance -= *amount;
    return ok(true);
  }
  // Moves the amount from one balance to the other, so their sum stays the same.
  if (post && path == "/user/transfer") {
    const auto amount = integer(body, "transfer_amount");
    if (!amount || *amount <= 0 || *amount > account.commissionBalance) return fail("划转金额无效", 422);
    account.commissionBalance -= *amount;
    account.balance += *amount;
    return ok(true);
  }
  if (get && path == "/user/ticket/fetch") {
    const auto id = query("id");
    if (!id.empty()) {
      for (const auto& ticket : account.tickets)
        if (std::to_string(ticket.id) == id) return ok(ticketJson(ticket, true));
      return fail("工单不存在", 400);
    }
    Json tickets = Json::array();
    for (const auto& ticket : account.tickets) tickets.push_back(ticketJson(ticket, false));
    return ok(tickets);
  }
  if (post && (path == "/user/ticket/reply" || path == "/user/ticket/close")) {
    const auto id = integer(body, "id");
    for (auto& ticket : account.tickets) {
      // Without a readable id every ticket is skipped and the call ends in the same error as an
      // unknown id.
      if (!id || ticket.id != *id) continue;
      if (path == "/user/ticket/close") {
        ticket.status = 1;
        return ok(true);
      }
      // Stands after the close branch, so closing a closed ticket again succeeds while replying to
      // it is refused.
      if (ticket.status == 1) return fail("工单已关闭", 400);
      if (text(body, "message").empty()) return fail("请输入回复内容", 422);
      ticket.messages.push_back(Json{{"is_me", true}, {"message", text(body, "message")}, {"created_at", nowSeconds()}});
      ticket.replyStatus = 0;
      return ok(true);
    }
    return fail("工单不存在", 400);
  }
  if (post && path == "/user/ticket/save") {
    const auto level = integer(body, "level");
    if (text(body, "subject").empty() || text(body, "message").empty() || !level) return fail("参数错误", 422);
    Ticket ticket;
    // One counter serves all accounts, so new tickets of different users do not share an id.
    ticket.id = nextTicketId_++;
    ticket.subject = text(body, "subject");
    ticket.level = static_cast<int>(*level);
    ticket.createdAt = nowSeconds();
    ticket.messages.push_back(Json{{"is_me", true}, {"message", text(body, "message")}, {"created_at", ticket.createdAt}});
    account.tickets.push_back(ticket);
    return ok(true);
  }
  if (get && path == "/user/stat/getTrafficLog") {
    Json records = Json::array();
    // Integer division cuts the time down to midnight UTC: 100000 becomes 86400. The rows then go
    // back one day at a time, with traffic growing from day to day.
    const auto today = nowSeconds() / 86400 * 86400;
    for (int day = 0; day < 7; ++day)
      records.push_back(Json{{"record_at", today - day * 86400},
                             {"u", (day + 1) * 50'000'000LL},
                             {"d", (day + 2) * 400'000'000LL},
                             {"server_rate", "1.00"}});
    return ok(records);
  }
  return json(Json{{"message", "Not Found"}}, 404);
}

}  // namespace panel
