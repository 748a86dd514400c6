/*
 * Turns a plan's loosely typed JSON into what the shop shows: periods with prices, filter results,
 * price and traffic texts, and feature rows. The functions keep no state and mostly answer a
 * missing or mistyped field with an empty result. For the features, cardFeatures() reads the text
 * through content(), sorts it with contentType() and hands it to the matching parser; no value
 * means that the caller has to show the content itself.
 */
#include "account_views/plans/plan_rules.h"

#include <QRegularExpression>
#include <array>

#include "account_views/payment/money.h"
#include "base/outside_text.h"
#include "widgets/theme/account_page_metrics.h"

namespace PlanRules {
namespace {

// Applies to both kinds of list: text parsing stops at this number, while a JSON list is parsed
// whole and then cut.
constexpr size_t kMaxFeatures = 6;

struct PeriodRow {
  const char* key;
  const char* period;
  const char* unit;
};
// The order here is the order of the periods on the card. The key is both the plan's field name
// and the identity by which a chosen period is matched.
const std::array<PeriodRow, 7> kPeriods{{
    {"month_price", "月付", "/月"},
    {"quarter_price", "季付", "/季"},
    {"half_year_price", "半年付", "/半年"},
    {"year_price", "年付", "/年"},
    {"two_year_price", "两年付", "/2年"},
    {"three_year_price", "三年付", "/3年"},
    {"onetime_price", "永久", ""},
}};

// A null price means the period is not offered. A price of 0 is not null, so it counts as offered.
bool hasPrice(const Json& plan, const char* key) {
  if (!plan.is_object()) return false;
  const auto found = plan.find(key);
  return found != plan.end() && !found->is_null();
}

// Strings come out without quotes, null as empty, and other values in their JSON spelling: 5 gives
// "5" and true gives "true".
QString textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QString();
  return QString::fromStdString(value.dump());
}

}  // namespace

std::vector<Period> periods(const Json& plan) {
  std::vector<Period> result;
  for (const auto& row : kPeriods)
    if (hasPrice(plan, row.key))
      result.push_back({QString::fromUtf8(row.period), QString::fromLatin1(row.key), plan.at(row.key),
                        QString::fromUtf8(row.unit)});
  return result;
}

// A one-time price alone is not enough: a plan that also has a monthly price is not one-time.
bool isOneTime(const Json& plan) {
  return hasPrice(plan, "onetime_price") && !hasPrice(plan, "month_price") && !hasPrice(plan, "quarter_price") &&
         !hasPrice(plan, "half_year_price") && !hasPrice(plan, "year_price");
}

// Index 0 keeps every plan, 1 those that are not one-time, 2 the one-time ones; another index
// gives an empty list. A plan without prices falls under 1.
std::vector<Json> filtered(const Json& plans, int filterIndex) {
  std::vector<Json> result;
  if (!plans.is_array()) return result;
  for (const auto& plan : plans)
    if (filterIndex == 0 || (filterIndex == 1 && !isOneTime(plan)) || (filterIndex == 2 && isOneTime(plan)))
      result.push_back(plan);
  return result;
}

// Only a JSON integer counts as an id: "7" as a string or 7.0 gives none.
std::optional<long long> planId(const Json& plan) {
  if (!plan.is_object()) return std::nullopt;
  const auto id = plan.find("id");
  if (id == plan.end() || !id->is_number_integer()) return std::nullopt;
  return id->get<long long>();
}

QString formatPrice(const Json& value) { return Money::format(value); }

QString formatTraffic(const Json& value) {
  const auto amount = value.is_number() ? Money::cents(value) : std::nullopt;
  return QString::number(amount.value_or(0)) + QStringLiteral(" GB");
}

// JSON needs both the leading bracket and a text that parses as a whole, so "[New] fast" is not
// taken for a list. A tag needs both angle brackets: "a < b" stays text.
ContentType contentType(const QString& content) {
  const QString trimmed = content.trimmed();
  if (trimmed.startsWith(QLatin1Char('[')) && Json::accept(trimmed.toStdString())) return ContentType::json;
  // A tag in the opening the card shows makes it markup; the rest is never shown.
  static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
  return tag.match(content.left(outside_text::kLongLength)).hasMatch()
             ? ContentType::html
             : ContentType::text;
}

std::vector<PlanFeature> parseJsonFeatures(const QString& content) {
  std::vector<PlanFeature> result;
  try {
    const Json list = Json::parse(content.trimmed().toStdString());
    if (!list.is_array()) return {};
    for (const auto& item : list) {
      if (item.is_object()) {
        // An object without any value spoils the whole list.
        if (item.empty()) return {};
        // Without a "feature" field the object's first value is the text; the check for an empty
        // object above is what makes begin() valid. Only a boolean false marks a feature
        // unsupported, so {"feature":"4K","support":false} gives "4K" unsupported, and leaving out
        // "support" gives it supported.
        const auto feature = item.find("feature");
        const QString text = feature != item.end() ? textForm(*feature) : textForm(item.begin().value());
        if (!text.isEmpty()) {
          const auto support = item.find("support");
          result.push_back({text, support == item.end() || !support->is_boolean() || support->get<bool>()});
          continue;
        }
      }
      // Reached by plain items and by objects whose text came out empty; the latter are shown in
      // their JSON spelling.
      const QString text = item.is_object() ? QString::fromStdString(item.dump()) : textForm(item);
      if (!text.isEmpty()) result.push_back({text, true});
    }
  } catch (const Json::exception&) {
    return {};
  }
  return result;
}

std::vector<QString> parseTextFeatures(const QString& content, size_t most) {
  std::vector<QString> result;
  // Pieces are taken one by one up to the last shown: content of any length
  // costs what the shown features cost.
  qsizetype from = 0;
  // For "a;;b" the pieces are "a", "" and "b", and the empty one is dropped without counting
  // towards the limit. After a closing separator from equals the size, which gives one last empty
  // piece; the next step goes past the end and stops the loop.
  while (from <= content.size() && result.size() < most) {
    qsizetype end = from;
    while (end < content.size() && content.at(end) != QLatin1Char(';') && content.at(end) != QLatin1Char('\n')) ++end;
    const QString trimmed = QStringView(content).sliced(from, end - from).trimmed().toString();
    if (!trimmed.isEmpty()) result.push_back(trimmed);
    from = end + 1;
  }
  return result;
}

// A list stored directly as an array, not as a string, is dumped to text starting with "[", so
// contentType() still recognises it.
QString content(const Json& plan) {
  if (!plan.is_object()) return QString();
  const auto found = plan.find("content");
  return found == plan.end() ? QString() : textForm(*found);
}

// A returned list is never empty: a parser that finds nothing gives no value instead, so callers
// need to test only for presence.
std::optional<std::vector<PlanFeature>> cardFeatures(const Json& plan) {
  const QString text = content(plan);
  if (text.isEmpty()) return std::nullopt;
  const auto type = contentType(text);
  if (type == ContentType::json) {
    auto features = parseJsonFeatures(text);
    if (features.empty()) return std::nullopt;
    if (features.size() > kMaxFeatures) features.resize(kMaxFeatures);
    return features;
  }
  if (type == ContentType::text) {
    const auto lines = parseTextFeatures(text, kMaxFeatures);
    if (lines.empty()) return std::nullopt;
    std::vector<PlanFeature> features;
    for (const auto& line : lines) features.push_back({line, true});
    return features;
  }
  return std::nullopt;
}

// The comparisons are strict: a width equal to a threshold still gets the smaller number of
// columns.
int columnsFor(int width) {
  return width > metrics::kPlansThreeColumnsWidth ? 3
         : width > metrics::kPlansTwoColumnsWidth ? 2
                                                  : 1;
}

}  // namespace PlanRules
