/*
 * Reads panel amounts into whole cents, applies coupons to them and prints them. All arithmetic on
 * prices stays in integers, except the percentage, which is rounded back to one. An amount that
 * cannot be read is none, never 0, so that it is not shown as free.
 */
#include "account_views/payment/money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Money {
namespace {

// Beyond this an amount is no longer exact as a JSON number.
constexpr long long kExactLimit = 1LL << 53;

std::optional<long long> truncated(double value) {
  // The range is tested before the cast, as converting a double that does not fit is undefined.
  // NaN and infinities fail the first test.
  if (!std::isfinite(value) || std::fabs(value) >= static_cast<double>(kExactLimit)) return std::nullopt;
  return static_cast<long long>(std::trunc(value));
}

}  // namespace

std::optional<long long> cents(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) return truncated(value.get<double>());
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    bool ok = false;
    // Whole numbers are tried first to keep all their digits; "1990.7" fails here and is read as a
    // double, giving 1990.
    const long long whole = text.toLongLong(&ok);
    if (ok) return whole;
    const double number = text.toDouble(&ok);
    if (ok) return truncated(number);
  }
  return std::nullopt;
}

QString text(long long cents, const QString& symbol) {
  // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
  // does not fit the signed type. For -5 the magnitude is 5, printed as "¥-0.05".
  const unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                                 : static_cast<unsigned long long>(cents);
  return symbol + (cents < 0 ? QStringLiteral("-") : QString()) +
         QStringLiteral("%1.%2").arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString format(const Json& value, const QString& symbol) {
  if (value.is_null()) return text(0, symbol);
  const auto amount = cents(value);
  return amount ? text(*amount, symbol) : QStringLiteral("-");
}

long long discounted(long long price, const Json& coupon) {
  if (!coupon.is_object()) return price;
  const auto type = coupon.find("type");
  const auto value = cents(coupon.value("value", Json()));
  if (type == coupon.end() || !type->is_number_integer() || !value) return price;
  long long result = price;
  if (type->get<long long>() == 1) result = price - *value;
  // A price of 1990 with 15 percent off is 1990 * 85 / 100 = 1691.5, rounded to 1692.
  if (type->get<long long>() == 2)
    result = static_cast<long long>(std::llround(static_cast<double>(price) * static_cast<double>(100 - *value) / 100.0));
  // A price of 500 less 800 gives -300 and is raised to 0; a negative coupon value cannot lift the
  // result above the price. The min and max keep the bounds in order for a negative price too.
  return std::clamp(result, std::min(0LL, price), std::max(0LL, price));
}

}  // namespace Money
