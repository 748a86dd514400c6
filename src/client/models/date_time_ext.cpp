/*
 * Formats times in the local zone and describes an age in the largest unit that fits.
 */
#include "models/date_time_ext.h"

#include <cstdint>

#include "l10n/app_localizations.h"

namespace DateTimeExtension {

QString show(const DateTime& time) { return time.toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd")); }

QString showFull(const DateTime& time) {
  return time.toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isBeforeNow(const DateTime& time, const DateTime& now) { return time < now; }

QString lastUpdateTimeDesc(const DateTime& time, const DateTime& now) {
  // Units are in microseconds, like the difference below.
  constexpr std::int64_t kMinute = 60'000'000;
  constexpr std::int64_t kHour = 60 * kMinute;
  constexpr std::int64_t kDay = 24 * kHour;
  const auto elapsed = now.microsecondsSinceEpoch() - time.microsecondsSinceEpoch();
  // Division drops the remainder: 364 days read as 12 months, 365 as 1 year.
  const auto days = elapsed / kDay;
  const auto l10n = AppLocalizations::current();
  if (days > 364) return l10n.yearsAgo(days / 365);
  if (days > 29) return l10n.monthsAgo(days / 30);
  if (days > 0) return l10n.daysAgo(days);
  if (const auto hours = elapsed / kHour; hours > 0) return l10n.hoursAgo(hours);
  const auto minutes = elapsed / kMinute;
  // A future time has negative or zero counts, fails every test above and ends here.
  if (minutes < 1) return l10n.justNow();
  return l10n.minutesAgo(minutes);
}

}  // namespace DateTimeExtension
