/*
 * Turns loosely typed panel JSON into the values and labels the payment pages use. Each reader
 * checks the JSON kind before converting, because a get on the wrong kind throws; unexpected data
 * ends in none, an empty list, a fallback or a default label instead. The functions keep no state
 * and can be called in any order.
 */
#include "account_views/payment/checkout.h"

#include <array>
#include <utility>

#include "base/outside_text.h"

namespace Checkout {

Json methodsOf(const ApiResponse& reply) {
  return reply.success && reply.data.is_array() ? reply.data : Json::array();
}

// The id must be a JSON integer: 3 is read, while "3" and 3.0 both give none.
std::optional<long long> methodId(const Json& method) {
  if (!method.is_object()) return std::nullopt;
  const auto id = method.find("id");
  if (id == method.end() || !id->is_number_integer()) return std::nullopt;
  return id->get<long long>();
}

// Looks at the front entry alone: when that one has no usable id the answer is none, even if a
// later method has one.
std::optional<long long> firstMethodId(const Json& methods) {
  if (!methods.is_array() || methods.empty()) return std::nullopt;
  return methodId(methods.front());
}

// A name that is not a string still counts: 42 is shown as "42" through textOf. Only a missing or
// null name gives the fallback.
QString methodName(const Json& method, const QString& fallback) {
  if (!method.is_object()) return fallback;
  const auto name = method.find("name");
  if (name == method.end() || name->is_null()) return fallback;
  // A name of any length from the panel: what a page shows of it.
  return outside_text::cut(textOf(*name));
}

std::optional<QString> paymentUrl(const Json& data) {
  auto nonEmpty = [](const Json& value) -> std::optional<QString> {
    if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
  };
  if (data.is_string()) return nonEmpty(data);
  if (!data.is_object()) return std::nullopt;
  // A missing `url` and a null one are treated alike, and only these let `payment_url` be read.
  // Any other `url` decides the answer alone.
  const Json url = data.value("url", Json());
  return url.is_null() ? nonEmpty(data.value("payment_url", Json())) : nonEmpty(url);
}

std::optional<QString> tradeNumber(const ApiResponse& reply) {
  if (!reply.success || !reply.data.is_string()) return std::nullopt;
  auto number = QString::fromStdString(reply.data.get<std::string>());
  // Trimming serves the test for blanks only; the number is returned exactly as the panel sent it,
  // since later requests repeat it.
  if (number.trimmed().isEmpty()) return std::nullopt;
  return number;
}

QString orderFailure(const ApiResponse& reply, const QString& fallback) {
  // An accepted reply's message says it worked; the order still has no number.
  if (reply.success && !reply.data.is_null()) return fallback;
  return messageOr(reply, fallback);
}

// Strings are taken out directly because dump would keep their JSON quotes and escapes.
QString textOf(const Json& data) {
  if (data.is_string()) return QString::fromStdString(data.get<std::string>());
  return QString::fromStdString(data.dump());
}

QString messageOr(const ApiResponse& reply, const QString& fallback) {
  return reply.message && !reply.message->isEmpty() ? *reply.message : fallback;
}

// The name is lowered first, so the words in the table must be lower case. Order matters when
// several match: "Alipay Card" contains words of the first and third rules and gets the wallet
// icon.
QString paymentIcon(const QString& name) {
  const QString lower = name.toLower();
  static const std::array<std::pair<QStringList, const char*>, 5> rules{{
      {{QStringLiteral("alipay"), QStringLiteral("支付宝")}, "account_balance_wallet"},
      {{QStringLiteral("wechat"), QStringLiteral("微信")}, "chat"},
      {{QStringLiteral("stripe"), QStringLiteral("card"), QStringLiteral("信用卡")}, "credit_card"},
      {{QStringLiteral("paypal")}, "payment"},
      {{QStringLiteral("usdt"), QStringLiteral("crypto"), QStringLiteral("虚拟货币")}, "currency_bitcoin"},
  }};
  for (const auto& [words, icon] : rules)
    for (const auto& word : words)
      if (lower.contains(word)) return QString::fromLatin1(icon);
  return QStringLiteral("payment");
}

StatusLook orderStatus(const Json& status) {
  // -1 stands for a status that is no integer, so the text "3" ends in the default label and not
  // in that of code 3.
  const long long code = status.is_number_integer() ? status.get<long long>() : -1;
  switch (code) {
    case 0: return {QStringLiteral("待支付"), StatusTone::amber};
    case 1: return {QStringLiteral("开通中"), StatusTone::ink};
    case 2: return {QStringLiteral("已取消"), StatusTone::outline};
    case 3: return {QStringLiteral("已完成"), StatusTone::paid};
    case 4: return {QStringLiteral("已折抵"), StatusTone::slate};
    default: return {QStringLiteral("未知"), StatusTone::outline};
  }
}

QString orderType(const Json& type) {
  // 0 has no case below, so a type that is no integer gets the default label.
  const long long code = type.is_number_integer() ? type.get<long long>() : 0;
  switch (code) {
    case 1: return QStringLiteral("新购");
    case 2: return QStringLiteral("续费");
    case 3: return QStringLiteral("升级");
    case 4: return QStringLiteral("重置流量");
    default: return QStringLiteral("其他");
  }
}

}  // namespace Checkout
