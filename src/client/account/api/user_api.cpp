/*
 * Wraps the panel's account endpoints, sending each request through the shared ApiClient and
 * handing its answer back as an ApiResponse. Login and registration take one extra step:
 * keepSession stores the session from the answer before the caller sees it, while checkLogin works
 * the other way and can drop a stored session. The site configuration lives apart in one
 * process-wide slot, which fetchConfig fills and the small readers at the end consult. Until a
 * fetch has succeeded those readers answer with built-in defaults, so callers that need the
 * panel's real settings must await fetchConfig first.
 */
#include "account/api/user_api.h"

#include <cmath>

#include "account/accel_log.h"
#include "account/auth/account_mark.h"
#include "account/auth/auth_service.h"
#include "account/config/app_config.h"

namespace {

ApiClient& api() { return ApiClient::instance(); }

// A missing member and a null one both give nullopt; other values go through anyText, so a member
// that is not a JSON text still reaches the caller instead of being dropped.
std::optional<QString> optionalText(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return accel_json::anyText(*found);
}

// The session of an answer's data: only a non-empty JSON text is one (a
// `true`, a number or an object is no session the panel would accept back).
std::optional<QString> sessionOf(const Json& data) {
  if (!data.is_object()) return std::nullopt;
  const auto found = data.find("auth_data");
  if (found == data.end() || !found->is_string()) return std::nullopt;
  auto session = QString::fromStdString(found->get<std::string>());
  // Trimming only serves the test: a session of blanks counts as none, but an accepted one is
  // returned exactly as received, outer spaces included.
  if (session.trimmed().isEmpty()) return std::nullopt;
  return session;
}

// A login or a registration succeeds only with a session in its answer: an
// accepted reply without one (an object without `auth_data`, or with one that
// is no text) is a failure that says so, and the stored session stays as it
// was. A reply the panel refused keeps its own message. The session is kept
// with the mark of the account `email` names.
QCoro::Task<ApiResponse> keepSession(ApiResponse response, const char* missingSession, QString email) {
  if (!response.success) co_return response;
  const auto authData = sessionOf(response.data);
  if (!authData) {
    // Flipping `success` lets callers that look at nothing else see the failure; the answer's data
    // stays in place.
    response.success = false;
    response.message = QString::fromUtf8(missingSession);
    co_return response;
  }
  // A missing `token` does not fail the login, only a missing session does. The save is awaited
  // before the answer goes back, so saveAuth has finished by the time a caller sees success.
  auto save = AuthService::saveAuth(authData, optionalText(response.data, "token"), AccountMark::forEmail(email));
  co_await std::move(save);
  co_return response;
}

// Treats absent and empty alike, so optional request fields are left out of the body rather than
// sent as empty text.
bool given(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// The member equals the number 1.
bool isOne(const Json& object, const char* key, bool fallback) {
  // The fallback covers only a missing or null member. A present value of another type is false
  // even when the fallback is true: 1 and 1.0 pass, while `true` and "1" do not.
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return fallback;
  return found->is_number() && found->get<double>() == 1.0;
}

// Empty until fetchConfig first succeeds. The reference is to the live slot, so iterators or
// references into the old configuration do not survive a later fetch or reset.
std::optional<Json>& site() {
  static std::optional<Json> config;
  return config;
}

}  // namespace

long long Notice::_asInt(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // NaN and the infinities have no integer value, and converting them would be undefined
    // behaviour.
    if (!std::isfinite(number)) return 0;
    return static_cast<long long>(std::trunc(number));
  }
  if (value.is_string()) {
    bool ok = false;
    // The whole text must be a decimal integer: "12abc" and "12.5" both fail and give 0.
    const auto parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok, 10);
    return ok ? parsed : 0;
  }
  return 0;
}

// Title and content are read unconditionally, while the image and tags may be absent or null and
// then keep their defaults.
Notice Notice::fromJson(const Json& json) {
  const auto& object = jsonio::object(json, "Notice");
  Notice notice;
  notice.title = accel_json::text(object, "title");
  notice.content = accel_json::text(object, "content");
  if (const auto img = object.find("img_url"); img != object.end() && !img->is_null())
    notice.imgUrl = accel_json::text(object, "img_url");
  if (const auto tags = object.find("tags"); tags != object.end() && !tags->is_null()) {
    // A wrong type here throws and loses the whole notice, so a caller parsing a list must decide
    // what one bad entry does to the rest.
    if (!tags->is_array()) throw JsonReadError("the member \"tags\" must be a list, not " + jsonio::kindName(*tags));
    for (const auto& tag : *tags) notice.tags.push_back(accel_json::anyText(tag));
  }
  // Null is not skipped here as it is for the tags: it goes through _asInt and becomes 0, whereas
  // a missing member keeps the field's default.
  if (const auto show = object.find("show"); show != object.end()) notice.show = _asInt(*show);
  return notice;
}

namespace UserApi {

// Parameters are taken by value because the coroutine suspends: its frame must own the texts.
// `email` is moved away only in the last step, after the request body has copied it.
QCoro::Task<ApiResponse> login(QString email, QString password) {
  auto call = api().post(QStringLiteral("/passport/auth/login"),
                         Json{{"email", email.toStdString()}, {"password", password.toStdString()}});
  auto response = co_await std::move(call);
  auto kept = keepSession(std::move(response), "登录失败：服务器未返回登录凭据", std::move(email));
  co_return co_await std::move(kept);
}

QCoro::Task<ApiResponse> register_(QString email, QString password, std::optional<QString> emailCode,
                                   QString inviteCode, std::optional<QString> recaptchaData) {
  Json body{{"email", email.toStdString()}, {"password", password.toStdString()}};
  // The invite code is a plain QString, so empty is its way of saying "none"; the two optional
  // values go through given() for the same effect.
  if (!inviteCode.isEmpty()) body["invite_code"] = inviteCode.toStdString();
  if (given(emailCode)) body["email_code"] = emailCode->toStdString();
  if (given(recaptchaData)) body["recaptcha_data"] = recaptchaData->toStdString();
  auto call = api().post(QStringLiteral("/passport/auth/register"), std::move(body));
  auto response = co_await std::move(call);
  auto kept = keepSession(std::move(response), "注册失败：服务器未返回登录凭据", std::move(email));
  co_return co_await std::move(kept);
}

// One endpoint serves both uses; `scene` is sent only for a forgotten password and is otherwise
// absent from the body.
QCoro::Task<ApiResponse> sendEmailVerify(QString email, std::optional<QString> recaptchaData, bool isForgetPassword) {
  Json body{{"email", email.toStdString()}};
  if (isForgetPassword) body["scene"] = "forget_password";
  if (given(recaptchaData)) body["recaptcha_data"] = recaptchaData->toStdString();
  auto call = api().post(QStringLiteral("/passport/comm/sendEmailVerify"), std::move(body));
  co_return co_await std::move(call);
}

// Unlike login and registration, the answer does not pass through keepSession, so no session is
// stored from it.
QCoro::Task<ApiResponse> resetPassword(QString email, QString emailCode, QString password) {
  auto call = api().post(QStringLiteral("/passport/auth/forget"), Json{{"email", email.toStdString()},
                                                                       {"password", password.toStdString()},
                                                                       {"email_code", emailCode.toStdString()}});
  co_return co_await std::move(call);
}

// Answers `refused` only when no session is left stored, `valid` only for a successful answer
// about the session still in place, and `unknown` for everything between.
QCoro::Task<SessionCheck> checkLogin() {
  if (!AuthService::isLoggedIn()) co_return SessionCheck::refused;
  // The session this check asks about; a login made while it runs is not its business.
  const auto checked = AuthService::authData();
  auto call = api().get(QStringLiteral("/user/checkLogin"));
  const auto response = co_await std::move(call);
  // Refused: HTTP 401/403, or an accepted answer whose `is_login` says no. A
  // reply whose envelope says failure is an error like any other.
  bool refused = response.isAuthRefusal();
  // A missing or null `is_login` leaves the verdict to the status code. Otherwise false, or a
  // value that _asInt reads as 0, refuses: 0 and "0" do, 1 and "1" do not.
  if (response.success && response.data.is_object()) {
    const auto isLogin = response.data.find("is_login");
    if (isLogin != response.data.end() && !isLogin->is_null())
      refused = isLogin->is_boolean() ? !isLogin->get<bool>() : Notice::_asInt(*isLogin) == 0;
  }
  if (refused) {
    // A 401 or 403 has ended it already (the panel client ends every refused
    // session); an answer that says not logged in ends it here.
    auto drop = AuthService::dropRefusedSession(checked.value_or(QString()));
    co_await std::move(drop);
    // The refusal spoke only of `checked`. If a login is present after the drop, the answer is
    // `unknown`, so the caller does not treat that login as refused.
    co_return AuthService::isLoggedIn() ? SessionCheck::unknown : SessionCheck::refused;
  }
  // The session changed while the request ran, so even a success says nothing about the one stored
  // now.
  if (AuthService::authData() != checked) co_return SessionCheck::unknown;
  // A failure that is no refusal, such as a server error, stays `unknown` and leaves the session
  // stored.
  co_return response.success ? SessionCheck::valid : SessionCheck::unknown;
}

// Defines a parameterless GET that returns the answer untouched. `path` must be a string literal,
// since QStringLiteral builds its data at compile time.
#define NORVALE_GET(name, path)                          \
  QCoro::Task<ApiResponse> name() {                      \
    auto call = api().get(QStringLiteral(path));         \
    co_return co_await std::move(call);                  \
  }

NORVALE_GET(getUserInfo, "/user/info")
NORVALE_GET(getSubscribe, "/user/getSubscribe")
NORVALE_GET(getCommConfig, "/user/comm/config")
NORVALE_GET(reportClient, "/user/reportClient")
NORVALE_GET(getNotices, "/user/notice/fetch")
NORVALE_GET(getTrafficLog, "/user/stat/getTrafficLog")
NORVALE_GET(getPlans, "/user/plan/fetch")
NORVALE_GET(getPaymentMethods, "/user/order/getPaymentMethod")
NORVALE_GET(getOrders, "/user/order/fetch")
NORVALE_GET(getInviteData, "/user/invite/fetch")
NORVALE_GET(generateInviteCode, "/user/invite/save")
NORVALE_GET(getTickets, "/user/ticket/fetch")

#undef NORVALE_GET

QCoro::Task<ApiResponse> updateAutoRenewal(bool on) {
  // The switch travels as the number 1 or 0, not as a JSON boolean.
  auto call = api().post(QStringLiteral("/user/update"), Json{{"auto_renewal", on ? 1 : 0}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> redeemGiftCard(QString giftcard) {
  // Sent as a form rather than as JSON, like checkout and unlike the other POST calls here.
  auto call = api().postFormUrlEncoded(QStringLiteral("/user/redeemgiftcard"), {{QStringLiteral("giftcard"), giftcard}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> checkOrder(QString tradeNo) {
  auto call = api().get(QStringLiteral("/user/order/check"), {{QStringLiteral("trade_no"), tradeNo}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> getOrderDetail(QString tradeNo) {
  auto call = api().get(QStringLiteral("/user/order/detail"), {{QStringLiteral("trade_no"), tradeNo}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> checkCoupon(QString code, long long planId) {
  auto call = api().post(QStringLiteral("/user/coupon/check"), Json{{"code", code.toStdString()}, {"plan_id", planId}});
  co_return co_await std::move(call);
}

// `period` goes out as given, with no check here. An empty coupon counts as none and is left out.
QCoro::Task<ApiResponse> saveOrder(long long planId, QString period, std::optional<QString> couponCode) {
  Json body{{"plan_id", planId}, {"period", period.toStdString()}};
  if (given(couponCode)) body["coupon_code"] = couponCode->toStdString();
  auto call = api().post(QStringLiteral("/user/order/save"), std::move(body));
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> saveResetOrder(long long planId) {
  // Shares its endpoint with saveOrder and saveDepositOrder; the fixed period is what marks this
  // order as a reset.
  auto call = api().post(QStringLiteral("/user/order/save"), Json{{"plan_id", planId}, {"period", "reset_price"}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> saveDepositOrder(long long depositAmountCents) {
  // A deposit belongs to no plan, so `plan_id` is 0 and the period names the kind of order. The
  // amount is sent unscaled, in cents: a deposit of 12.50 is passed as 1250.
  auto call = api().post(QStringLiteral("/user/order/save"),
                         Json{{"period", "deposit"}, {"deposit_amount", depositAmountCents}, {"plan_id", 0}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> cancelOrder(QString tradeNo) {
  auto call = api().post(QStringLiteral("/user/order/cancel"), Json{{"trade_no", tradeNo.toStdString()}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> checkout(QString tradeNo, QString method) {
  auto call = api().postFormUrlEncoded(QStringLiteral("/user/order/checkout"),
                                       {{QStringLiteral("trade_no"), tradeNo}, {QStringLiteral("method"), method}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> getInviteDetails(int page) {
  // The page size is fixed at 10, so a caller working out the number of pages must divide by the
  // same figure.
  auto call = api().get(QStringLiteral("/user/invite/details"),
                        {{QStringLiteral("current"), QString::number(page)}, {QStringLiteral("page_size"), QStringLiteral("10")}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> withdrawCommission(QString account, long long amount, QString method) {
  auto call = api().post(QStringLiteral("/user/ticket/withdraw"), Json{{"withdraw_amount", amount},
                                                                       {"withdraw_account", account.toStdString()},
                                                                       {"withdraw_method", method.toStdString()}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> transferCommission(long long amount) {
  auto call = api().post(QStringLiteral("/user/transfer"), Json{{"transfer_amount", amount}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> getTicketDetail(long long id) {
  // The same path as getTickets; the `id` query is what asks for a single ticket.
  auto call = api().get(QStringLiteral("/user/ticket/fetch"), {{QStringLiteral("id"), QString::number(id)}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> replyTicket(long long id, QString message) {
  auto call = api().post(QStringLiteral("/user/ticket/reply"), Json{{"id", id}, {"message", message.toStdString()}});
  co_return co_await std::move(call);
}

QCoro::Task<ApiResponse> closeTicket(long long id) {
  auto call = api().post(QStringLiteral("/user/ticket/close"), Json{{"id", id}});
  co_return co_await std::move(call);
}

// `message` comes before `subject`, and both are QString, so swapped arguments would still
// compile.
QCoro::Task<ApiResponse> createTicket(long long level, QString message, QString subject) {
  auto call = api().post(QStringLiteral("/user/ticket/save"),
                         Json{{"subject", subject.toStdString()}, {"message", message.toStdString()}, {"level", level}});
  co_return co_await std::move(call);
}

}  // namespace UserApi

// Hands out the live slot, not a copy: a reference held across a co_await may show a different
// configuration afterwards.
const std::optional<Json>& SiteConfigService::siteConfig() { return site(); }
void SiteConfigService::resetForTesting() { site().reset(); }

// A failed fetch leaves the earlier configuration in place, and a successful one replaces it
// whole, without merging. Exceptions derived from std::exception are logged and become false.
QCoro::Task<bool> SiteConfigService::fetchConfig() {
  try {
    auto call = api().get(QStringLiteral("/guest/comm/config"));
    const auto response = co_await std::move(call);
    // Only an object is stored, because the readers below look members up by key.
    if (!response.success || !response.data.is_object()) co_return false;
    site() = response.data;
    co_return true;
  } catch (const std::exception& error) {
    accelLog(QStringLiteral("[SiteConfigService] ") + QString::fromUtf8(error.what()));
    co_return false;
  }
}

// Empty stands for no configuration, no key and a key that is not text alike; needRecaptcha
// depends on that.
QString SiteConfigService::recaptchaSiteKey() {
  if (!site()) return {};
  const auto found = site()->find("recaptcha_site_key");
  if (found == site()->end() || !found->is_string()) return {};
  return QString::fromStdString(found->get<std::string>());
}

bool SiteConfigService::isRecaptcha() { return site() && isOne(*site(), "is_recaptcha", false); }
// The flag alone is not enough: without a site key no challenge could be shown, so none is
// demanded.
bool SiteConfigService::needRecaptcha() { return isRecaptcha() && !recaptchaSiteKey().isEmpty(); }
bool SiteConfigService::isInviteForce() { return site() && isOne(*site(), "is_invite_force", false); }
// The default is the reverse of its neighbours: with no configuration, or without the member,
// verification counts as required. Only a present value other than 1, such as 0, turns it off.
bool SiteConfigService::isEmailVerify() { return !site() || isOne(*site(), "is_email_verify", true); }

// An empty result means no list was given, or an empty one; callers cannot tell these apart. Order
// and duplicates are kept as the panel sent them.
std::vector<QString> SiteConfigService::emailWhitelist() {
  std::vector<QString> suffixes;
  if (!site()) return suffixes;
  const auto found = site()->find("email_whitelist_suffix");
  if (found == site()->end() || !found->is_array()) return suffixes;
  for (const auto& suffix : *found) suffixes.push_back(accel_json::anyText(suffix));
  return suffixes;
}
