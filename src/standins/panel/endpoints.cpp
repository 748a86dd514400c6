/*
 * Checks requests strictly against a fixed table of endpoints. findEndpoint() picks the row for a
 * path, and readMembers() then tests the method, the content type for POST bodies, and the
 * members, stopping at the first mismatch with a Refusal. Query strings and forms go through
 * decodePairs() and JSON bodies through the JSON parser, so that checkMembers() sees one JSON
 * object in either case. The one difference it must know about is that query and form values are
 * always texts.
 */
#include "endpoints.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace panel {

namespace {

constexpr auto kGet = "GET";
constexpr auto kPost = "POST";

// The views in an Endpoint do not own their text, so paths and member names must outlive the
// table; string literals do.
Endpoint get(std::string_view path, std::vector<Member> members = {}) {
  return Endpoint{kGet, path, Encoding::query, std::move(members)};
}
Endpoint json(std::string_view path, std::vector<Member> members) {
  return Endpoint{kPost, path, Encoding::json, std::move(members)};
}
Endpoint form(std::string_view path, std::vector<Member> members) {
  return Endpoint{kPost, path, Encoding::form, std::move(members)};
}

constexpr Member optionalText(std::string_view name) { return Member{name, Kind::text, true}; }
constexpr Member integer(std::string_view name) { return Member{name, Kind::integer, false}; }

Refusal refuse(std::string message, int status = 422) { return Refusal{status, std::move(message)}; }

std::string name(std::string_view member) { return std::string(member); }

// The media type of a Content-Type value, in lower case and without parameters.
QByteArray mediaType(const QByteArray& contentType) {
  // For example, "Application/JSON; charset=utf-8" becomes "application/json", which readMembers()
  // can compare directly.
  const auto semicolon = contentType.indexOf(';');
  return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

// Percent-decoded pairs as JSON texts; a key given twice is refused.
std::variant<Json, Refusal> decodePairs(const QByteArray& encoded) {
  Json members = Json::object();
  for (const auto& pair : encoded.split('&')) {
    // Splitting an empty query yields one empty piece; skipping it makes a request without
    // parameters an empty object.
    if (pair.isEmpty()) continue;
    const auto equals = pair.indexOf('=');
    auto key = pair.left(equals < 0 ? pair.size() : equals);
    auto value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
    // The plus signs must go before percent-decoding, or an encoded plus would turn into a space
    // too: "a+b%2Bc" has to become "a b+c".
    key.replace('+', ' ');
    value.replace('+', ' ');
    const auto decodedKey = QUrl::fromPercentEncoding(key).toStdString();
    // Compares decoded names, so "id=1&%69d=2" counts as a repeat of "id".
    if (members.contains(decodedKey)) return refuse("参数重复: " + decodedKey);
    members[decodedKey] = QUrl::fromPercentEncoding(value).toStdString();
  }
  return members;
}

// Needs at least one digit: "-5" and "007" pass, while an empty text, "+5" and "1.5" do not.
bool isDecimal(const std::string& text) {
  static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+$"));
  return pattern.match(QString::fromStdString(text)).hasMatch();
}

// With textsOnly, each value must be a JSON string, as decodePairs() makes them, because get_ref
// throws on another type.
bool hasKind(const Json& value, Kind kind, bool textsOnly) {
  if (textsOnly) {
    // Query and form values are texts; an integer member is a decimal text there.
    const auto& text = value.get_ref<const std::string&>();
    return kind == Kind::text || isDecimal(text);
  }
  switch (kind) {
    case Kind::text:
      return value.is_string();
    case Kind::integer:
      return value.is_number_integer();
    case Kind::textOrInteger:
      // Accepts 2 and "2", but not 2.5 or "two".
      return value.is_number_integer() || (value.is_string() && isDecimal(value.get<std::string>()));
  }
  return false;
}

// A JSON null counts as empty, so an optional member sent as null is refused just like one sent as
// "".
bool isEmpty(const Json& value) { return value.is_null() || (value.is_string() && value.get<std::string>().empty()); }

// Looks at the members that were sent first, in their order, and only then for missing ones, so an
// unknown member is reported before a missing one.
std::optional<Refusal> checkMembers(const Endpoint& endpoint, const Json& members, bool textsOnly) {
  for (const auto& [key, value] : members.items()) {
    const auto member = std::find_if(endpoint.members.begin(), endpoint.members.end(),
                                     [&key](const Member& m) { return m.name == key; });
    if (member == endpoint.members.end()) return refuse("未知参数: " + key);
    // Comes before the kind test so that an empty optional member gets this message and not the
    // one for a wrong type. A required text may be empty and passes.
    if (member->optional && isEmpty(value)) return refuse("参数为空时不应发送: " + key);
    if (!hasKind(value, member->kind, textsOnly)) return refuse("参数类型错误: " + key);
  }
  for (const auto& member : endpoint.members)
    if (!member.optional && !members.contains(name(member.name))) return refuse("缺少参数: " + name(member.name));
  return std::nullopt;
}

}  // namespace

const std::vector<Endpoint>& endpoints() {
  // A bare name such as {"email"} is a required text, by Member's defaults. The table is built on
  // the first call and never changes, so pointers from findEndpoint() stay valid until the program
  // exits.
  static const std::vector<Endpoint> table{
      get("/guest/comm/config"),
      json("/passport/auth/login", {{"email"}, {"password"}}),
      json("/passport/auth/register", {{"email"}, {"password"}, optionalText("invite_code"),
                                       optionalText("email_code"), optionalText("recaptcha_data")}),
      json("/passport/comm/sendEmailVerify", {{"email"}, optionalText("scene"), optionalText("recaptcha_data")}),
      json("/passport/auth/forget", {{"email"}, {"password"}, {"email_code"}}),
      get("/user/checkLogin"),
      get("/user/info"),
      get("/user/getSubscribe"),
      get("/user/comm/config"),
      get("/user/reportClient"),
      get("/user/notice/fetch"),
      get("/user/plan/fetch"),
      get("/user/order/getPaymentMethod"),
      get("/user/order/fetch"),
      get("/user/order/check", {{"trade_no"}}),
      get("/user/order/detail", {{"trade_no"}}),
      json("/user/coupon/check", {{"code"}, {"plan_id", Kind::textOrInteger}}),
      // A plan's period (with a coupon), "reset_price", or "deposit" with its amount and plan 0.
      json("/user/order/save", {{"plan_id", Kind::textOrInteger}, {"period"}, optionalText("coupon_code"),
                                {"deposit_amount", Kind::integer, true}}),
      json("/user/order/cancel", {{"trade_no"}}),
      form("/user/order/checkout", {{"trade_no"}, {"method"}}),
      json("/user/update", {integer("auto_renewal")}),
      form("/user/redeemgiftcard", {{"giftcard"}}),
      get("/user/invite/fetch"),
      get("/user/invite/save"),
      get("/user/invite/details", {integer("current"), integer("page_size")}),
      json("/user/ticket/withdraw", {integer("withdraw_amount"), {"withdraw_account"}, {"withdraw_method"}}),
      json("/user/transfer", {integer("transfer_amount")}),
      get("/user/ticket/fetch", {{"id", Kind::integer, true}}),
      json("/user/ticket/reply", {integer("id"), {"message"}}),
      json("/user/ticket/close", {integer("id")}),
      json("/user/ticket/save", {{"subject"}, {"message"}, integer("level")}),
      get("/user/stat/getTrafficLog"),
  };
  return table;
}

// Compares whole paths byte for byte: "/user/info/" or "/User/info" finds nothing.
const Endpoint* findEndpoint(QByteArrayView path) {
  for (const auto& endpoint : endpoints())
    if (QByteArrayView(endpoint.path.data(), static_cast<qsizetype>(endpoint.path.size())) == path) return &endpoint;
  return nullptr;
}

std::variant<Json, Refusal> readMembers(const Endpoint& endpoint, const HttpRequest& request) {
  if (QByteArrayView(request.method) != QByteArrayView(endpoint.method.data(), static_cast<qsizetype>(endpoint.method.size())))
    return refuse("请求方法不允许", 405);

  std::variant<Json, Refusal> members;
  // A missing header becomes an empty type, which the JSON and form cases refuse.
  const auto type = mediaType(request.header("content-type").value_or(QByteArray()));
  switch (endpoint.encoding) {
    case Encoding::query:
      members = decodePairs(request.query);
      break;
    case Encoding::json: {
      if (type != "application/json") return refuse("请求格式错误: 此接口只接受 JSON");
      // With exceptions switched off, a malformed body gives a discarded value that is not an
      // object, so the next test refuses it together with arrays and plain values.
      auto body = Json::parse(request.body.toStdString(), nullptr, false);
      if (!body.is_object()) return refuse("请求格式错误: 请求体不是 JSON 对象");
      members = std::move(body);
      break;
    }
    case Encoding::form:
      if (type != "application/x-www-form-urlencoded") return refuse("请求格式错误: 此接口只接受表单编码");
      members = decodePairs(request.body);
      break;
  }
  // Passes on a refusal from decodePairs(); past this line the variant holds Json, which std::get
  // below relies on.
  if (auto* refusal = std::get_if<Refusal>(&members)) return *refusal;
  const bool textsOnly = endpoint.encoding != Encoding::json;
  if (auto refusal = checkMembers(endpoint, std::get<Json>(members), textsOnly)) return *refusal;
  return members;
}

}  // namespace panel
