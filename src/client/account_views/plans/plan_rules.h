#pragma once

// How the plan shop reads the panel's plans: the billing periods in their
// fixed order, one-time plans, the filter tabs, prices and traffic, the
// feature lists a plan's content gives (a JSON list, HTML or plain text) and
// the card grid's columns.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/json_io.h"

namespace PlanRules {

struct Period {
  QString period;  // the display name, e.g. "月付"
  QString key;     // the price field, e.g. "month_price"
  Json price;      // the plan's value of that field, as received
  QString unit;    // shown after the price, e.g. "/月"; empty for one-time
};

// The plan's periods: the price fields present and not null, in table order.
[[nodiscard]] std::vector<Period> periods(const Json& plan);
// A one-time price and none of the monthly to yearly ones.
[[nodiscard]] bool isOneTime(const Json& plan);
// 0 every plan, 1 the recurring ones, 2 the one-time ones; list order kept.
[[nodiscard]] std::vector<Json> filtered(const Json& plans, int filterIndex);
// The plan's `id` when it is an integer.
[[nodiscard]] std::optional<long long> planId(const Json& plan);

// "¥" and cents / 100 with two decimals; none gives ¥0.00, other numbers are cut.
[[nodiscard]] QString formatPrice(const Json& value);
// The value cut to an integer, then " GB"; none gives 0 GB.
[[nodiscard]] QString formatTraffic(const Json& value);

enum class ContentType { json, html, text };
[[nodiscard]] ContentType contentType(const QString& content);

struct PlanFeature {
  QString feature;
  bool support = true;
  bool operator==(const PlanFeature&) const = default;
};
[[nodiscard]] std::vector<PlanFeature> parseJsonFeatures(const QString& content);
// The pieces of `content` between ";" and line breaks, trimmed, the empty ones
// left out; the first `most` of them.
[[nodiscard]] std::vector<QString> parseTextFeatures(const QString& content, size_t most = SIZE_MAX);
// The card's feature list (at most six); none when the content is empty,
// HTML or gives no feature (the card then shows non-empty content as HTML).
[[nodiscard]] std::optional<std::vector<PlanFeature>> cardFeatures(const Json& plan);
// The plan's `content` as text, "" when missing.
[[nodiscard]] QString content(const Json& plan);

// Columns of the card grid at an available width: 3 above 720, 2 above 420, else 1.
[[nodiscard]] int columnsFor(int width);

}  // namespace PlanRules
