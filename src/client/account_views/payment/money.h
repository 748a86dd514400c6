#pragma once

// Money of the account pages: amounts arrive from the panel in cents, as
// integers, other numbers or texts; prices are shown with a currency symbol
// and exactly two decimals.
//
//   Money::text(Money::cents(order["total_amount"]))   // "¥19.90" for 1990 or 1990.7

#include <QString>
#include <optional>

#include "base/json_io.h"

namespace Money {

inline const QString kYuan = QStringLiteral("¥");

// The cents of a panel amount: an integer as it is, another number cut towards
// zero, a text holding a number read the same way; none for anything else.
[[nodiscard]] std::optional<long long> cents(const Json& value);
// `symbol` followed by cents / 100 with two decimals ("¥-4.00" for -400).
[[nodiscard]] QString text(long long cents, const QString& symbol = kYuan);
// A panel amount as text: null gives 0.00, an unreadable value "-".
[[nodiscard]] QString format(const Json& value, const QString& symbol = kYuan);

// The payable price after a coupon ({type, value}): type 1 takes value cents
// off, type 2 value percent (rounded, halves away from zero); never below 0
// nor above the price. Other coupons leave the price.
[[nodiscard]] long long discounted(long long price, const Json& coupon);

}  // namespace Money
