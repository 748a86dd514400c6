/*
 * Converts between panel values, typed text and what the pages show. Readings that can fail return
 * none instead of a made-up number, so callers can tell a missing value from zero. Money stays in
 * whole cents throughout, which keeps binary fractions out of the amounts.
 */
#include "account_views/account_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "base/outside_text.h"

namespace account_text {

QString formatBytes(long long bytes) {
  if (bytes <= 0) return QStringLiteral("0 B");
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  auto value = static_cast<double>(bytes);
  int step = 0;
  // The bound on `step` keeps the index inside `units`: 2^50 stops at 1024 TB.
  while (value >= 1024 && step < 4) {
    value /= 1024;
    ++step;
  }
  return QString::number(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[step]);
}

std::optional<long long> integer(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Casting a double outside the range of long long is undefined; 9.0e18 lies just below 2^63.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e18) return std::nullopt;
    return static_cast<long long>(std::trunc(number));
  }
  if (value.is_string()) {
    bool ok = false;
    const QString typed = QString::fromStdString(value.get<std::string>()).trimmed();
    const long long parsed = typed.toLongLong(&ok);
    // Whole numbers are taken here so that large ones keep every digit; "12.7" fails this parse
    // and becomes 12 through the double below.
    if (ok) return parsed;
    const double number = typed.toDouble(&ok);
    if (ok && std::isfinite(number) && std::fabs(number) <= 9.0e18) return static_cast<long long>(std::trunc(number));
  }
  return std::nullopt;
}

std::optional<long long> integer(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  const auto found = record.find(key);
  if (found == record.end()) return std::nullopt;
  return integer(*found);
}

QString text(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto found = record.find(key);
  if (found == record.end() || !found->is_string()) return {};
  return QString::fromStdString(found->get<std::string>());
}

std::optional<QString> currencySymbol(const Json& record) {
  const QString symbol = text(record, "currency_symbol");
  if (symbol.isEmpty()) return std::nullopt;
  return outside_text::cut(symbol, kSymbolLength);
}

QString formatMoney(long long cents, const QString& symbol) {
  const bool negative = cents < 0;
  // The negation is done unsigned because the lowest long long has no positive counterpart.
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
  // For -5 the magnitude is 5, giving "0" and the padded "05"; the sign goes between symbol and
  // digits.
  return symbol + (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
         QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString formatTime(std::optional<long long> seconds, const QString& pattern) {
  if (!seconds || *seconds == 0) return QStringLiteral("-");
  return QDateTime::fromSecsSinceEpoch(*seconds).toString(pattern);
}

std::optional<long long> parseCents(const QString& typed) {
  // Twelve digits at most keep the multiplication by 100 far from overflow.
  static const QRegularExpression amount(QStringLiteral("^(\\d{1,12})(?:\\.(\\d{0,2}))?$"));
  const auto match = amount.match(typed.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  // The capture is empty for "12" and "12.", and "5" for "12.5", which is padded to "50" and gives
  // 1250 cents.
  QString decimals = match.captured(2);
  while (decimals.size() < 2) decimals += QLatin1Char('0');
  const long long cents = match.captured(1).toLongLong() * 100 + decimals.toLongLong();
  if (cents <= 0) return std::nullopt;
  return cents;
}

std::optional<long long> parseWholeUnits(const QString& typed) {
  const QString text = typed.trimmed();
  // This has to come before `parseCents`, which would accept "10.5" as 1050 cents.
  if (text.contains(QLatin1Char('.'))) return std::nullopt;
  return parseCents(text);
}

}  // namespace account_text
