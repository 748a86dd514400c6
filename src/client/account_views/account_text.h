#pragma once

// Texts and readings shared by the account pages: byte counts, money in cents,
// panel times, and integers read leniently from panel records.

#include <QString>
#include <optional>

#include "base/json_io.h"

namespace account_text {

// "0 B" for 0 or less; else divided by 1024 at most four times, two decimals
// and B, KB, MB, GB or TB (1536 gives "1.50 KB", 2^50 gives "1024.00 TB").
[[nodiscard]] QString formatBytes(long long bytes);

// The member `key` of `record` as an integer: integers as they are, other
// numbers truncated toward zero, decimal texts parsed; none otherwise.
[[nodiscard]] std::optional<long long> integer(const Json& record, const char* key);
// The same for a bare value.
[[nodiscard]] std::optional<long long> integer(const Json& value);
// The member `key` as text; empty when it is absent or not a text.
[[nodiscard]] QString text(const Json& record, const char* key);

// The currency symbol a panel record names (`currency_symbol`); none when it
// names none. A symbol stands before every amount shown: at most
// kSymbolLength of it shows, cut with "…".
inline constexpr qsizetype kSymbolLength = 8;
[[nodiscard]] std::optional<QString> currencySymbol(const Json& record);

// `symbol` followed by cents / 100 with two decimals: 1234 gives "¥12.34", -5 "¥-0.05".
[[nodiscard]] QString formatMoney(long long cents, const QString& symbol = QStringLiteral("¥"));

// Unix seconds as local time in `pattern`; "-" for none or 0.
[[nodiscard]] QString formatTime(std::optional<long long> seconds, const QString& pattern);

// An amount typed in currency units, read exactly: digits with at most two
// decimals, above 0. None for anything else (letters, NaN, blanks, 0, negative
// numbers, a third decimal). "0.29" gives 29 cents.
[[nodiscard]] std::optional<long long> parseCents(const QString& typed);

// A whole amount typed in currency units, as cents: digits only, above 0. A
// decimal point is refused, never dropped ("10.5" is no amount, not 105).
[[nodiscard]] std::optional<long long> parseWholeUnits(const QString& typed);

}  // namespace account_text
