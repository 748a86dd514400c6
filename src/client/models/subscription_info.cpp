/*
 * Turns the semicolon-separated name=value text of a subscription header into four 64-bit
 * counters, and moves the same record to and from JSON and its text form. Parts are collected in a
 * hash and then picked by name, so their order does not matter and unknown names are dropped. A
 * number that cannot be read counts as 0 and does not fail the whole header.
 */
#include "models/subscription_info.h"

#include <QHash>
#include <QStringList>

#include "base/json_parse.h"
#include "models/text_form.h"

namespace {

// An optional sign and decimal digits, or "0x" and hexadecimal digits; blanks
// around it are ignored. Anything else, or a value outside 64 bits, is no value.
std::optional<std::int64_t> parseInteger(const QString& input) {
  QString text = input.trimmed();
  bool negative = false;
  if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
    negative = text.front() == QLatin1Char('-');
    text.remove(0, 1);
  }
  int base = 10;
  if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 2);
  }
  if (text.isEmpty()) return std::nullopt;
  // toULongLong would itself accept a sign or blanks, so the characters are checked first; "+-5"
  // and "1.5" end here as no value.
  for (const QChar c : text) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool hex = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    if (!digit && !(base == 16 && hex)) return std::nullopt;
  }
  bool ok = false;
  const qulonglong magnitude = text.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  constexpr auto kMax = static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative side reaches one further: 9223372036854775808 is returned as min() directly,
    // because it does not fit the cast that is negated below.
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString>& text) {
  if (!text) return {};
  QHash<QString, std::optional<std::int64_t>> values;
  for (const auto& part : text->split(QLatin1Char(';'))) {
    const QStringList pieces = part.trimmed().split(QLatin1Char('='));
    // A part without "=" names nothing.
    if (pieces.size() < 2) continue;
    // A repeated name keeps its last value, even an unreadable one: "total=5; total=x" gives 0.
    values.insert(pieces.at(0), parseInteger(pieces.at(1)));
  }
  const auto get = [&](const char* name) {
    return values.value(QString::fromLatin1(name)).value_or(0);
  };
  // Filled by position in the order the struct declares; the four share a type, so a swap would
  // still compile.
  return {get("upload"), get("download"), get("total"), get("expire")};
}

SubscriptionInfo SubscriptionInfo::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "SubscriptionInfo");
  return {
      jsonio::field<std::int64_t>(o, "upload"),
      jsonio::field<std::int64_t>(o, "download"),
      jsonio::field<std::int64_t>(o, "total"),
      jsonio::field<std::int64_t>(o, "expire"),
  };
}

Json SubscriptionInfo::toJson() const {
  return jsonio::ObjectWriter(4).add("upload", upload).add("download", download).add("total", total).add("expire", expire).take();
}

QString SubscriptionInfo::toString() const {
  return TextForm(QStringLiteral("SubscriptionInfo"))
      .add("upload", upload)
      .add("download", download)
      .add("total", total)
      .add("expire", expire)
      .str();
}
