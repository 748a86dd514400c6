#include "base/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

namespace {

constexpr std::int64_t kMicrosPerMilli = 1000;
constexpr std::int64_t kMicrosPerSecond = 1000 * kMicrosPerMilli;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

QString fractionText(std::int64_t micros) {
  const std::int64_t sub = micros - floorDiv(micros, kMicrosPerSecond) * kMicrosPerSecond;
  const auto millis = sub / kMicrosPerMilli;
  const auto rest = sub % kMicrosPerMilli;
  QString text = QStringLiteral(".%1").arg(millis, 3, 10, QLatin1Char('0'));
  if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
  return text;
}

// The local zone. Local times through Qt::LocalTime ask the C library, which
// checks the zone's file on every conversion; the zone is kept here instead and
// made again only when TZ changes. Nothing when Qt cannot read the zone: local
// time is then used as it is.
const QTimeZone* localZone() {
  struct Cache {
    bool ready = false;
    bool set = false;
    QByteArray tz;
    QTimeZone zone;
  };
  thread_local Cache cache;
  const bool set = qEnvironmentVariableIsSet("TZ");
  const QByteArray tz = set ? qgetenv("TZ") : QByteArray();
  if (!cache.ready || cache.set != set || cache.tz != tz) {
    cache.ready = true;
    cache.set = set;
    cache.tz = tz;
    cache.zone = QTimeZone::systemTimeZone();
  }
  return cache.zone.isValid() ? &cache.zone : nullptr;
}

// An instant in local time.
QDateTime localFromMSecs(std::int64_t ms) {
  if (const QTimeZone* zone = localZone()) return QDateTime::fromMSecsSinceEpoch(ms, *zone);
  return QDateTime::fromMSecsSinceEpoch(ms);
}

// A local date and time; invalid or moved when the zone skips it.
QDateTime localDateTime(const QDate& date, const QTime& time) {
  if (const QTimeZone* zone = localZone()) return QDateTime(date, time, *zone);
  return QDateTime(date, time);
}

// The instant of a local date and time. A time that the local zone skips (a
// daylight-saving gap) reads as the first valid moment after the gap.
QDateTime localInstant(const QDate& date, const QTime& time) {
  QDateTime value = localDateTime(date, time);
  if (value.isValid() && value.date() == date && value.time() == time) {
    if (!localZone()) return value;
    // A time that the zone repeats (an autumn overlap) reads as its first
    // instant, as local time does.
    const std::int64_t asUtc = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    constexpr std::int64_t kDay = 24 * 3600 * 1000;
    const std::int64_t ms = value.toMSecsSinceEpoch();
    for (const std::int64_t near : {ms - kDay, ms + kDay}) {
      const int offset = localFromMSecs(near).offsetFromUtc();
      const std::int64_t other = asUtc - std::int64_t{offset} * 1000;
      if (other < value.toMSecsSinceEpoch() && localFromMSecs(other).offsetFromUtc() == offset)
        value = localFromMSecs(other);
    }
    return value;
  }
  // Read with the offset in force before the gap, the time lands past the gap's
  // start; the start itself is the last moment whose offset differs from there.
  const int offsetBefore = localDateTime(date.addDays(-1), time).offsetFromUtc();
  const std::int64_t asUtc = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
  std::int64_t after = asUtc - std::int64_t{offsetBefore} * 1000;
  const int offsetAfter = localFromMSecs(after).offsetFromUtc();
  if (offsetAfter <= offsetBefore) return localFromMSecs(after);
  std::int64_t before = after - std::int64_t{offsetAfter - offsetBefore} * 1000;
  while (after - before > 1) {
    const std::int64_t middle = before + (after - before) / 2;
    if (localFromMSecs(middle).offsetFromUtc() == offsetAfter)
      after = middle;
    else
      before = middle;
  }
  return localFromMSecs(after);
}

// The text of an instant: in UTC, or in the local zone.
QString instantText(std::int64_t ms, bool utc, const QString& format) {
  return (utc ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()) : localFromMSecs(ms)).toString(format);
}

}  // namespace

DateTime DateTime::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return {std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false};
}

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc) {
  return {micros, isUtc};
}

DateTime DateTime::fromQDateTime(const QDateTime& value) {
  return {value.toMSecsSinceEpoch() * kMicrosPerMilli, value.timeSpec() == Qt::UTC};
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
  return floorDiv(micros_, kMicrosPerMilli);
}

QDateTime DateTime::toQDateTime() const {
  const auto ms = millisecondsSinceEpoch();
  return utc_ ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
              : QDateTime::fromMSecsSinceEpoch(ms);
}

QString DateTime::toIso8601() const {
  QString text = instantText(millisecondsSinceEpoch(), utc_, QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fractionText(micros_);
  if (utc_) text += QLatin1Char('Z');
  return text;
}

QString DateTime::toString() const {
  QString text = instantText(millisecondsSinceEpoch(), utc_, QStringLiteral("yyyy-MM-dd HH:mm:ss")) + fractionText(micros_);
  if (utc_) text += QLatin1Char('Z');
  return text;
}

std::optional<DateTime> DateTime::parse(std::string_view input) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(\s*(Z|z|[-+]\d\d(?::?\d\d)?)?)?$)"));
  const auto match = pattern.match(QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size())));
  if (!match.hasMatch()) return std::nullopt;

  const int year = match.captured(1).toInt();
  const int month = match.captured(2).toInt();
  const int day = match.captured(3).toInt();
  const int hour = match.captured(4).toInt();
  const int minute = match.captured(5).toInt();
  const int second = match.captured(6).toInt();
  // Fractions beyond microseconds are dropped.
  const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
  const std::int64_t fractionMicros = fraction.toLongLong();

  const QDate date(year, month, day);
  // 24:00:00 is the end of the day; no other time past 23:59:59 exists.
  const bool endOfDay = hour == 24 && minute == 0 && second == 0 && fractionMicros == 0;
  if (!date.isValid() || (hour > 23 && !endOfDay) || minute > 59 || second > 59) return std::nullopt;
  const QTime time(hour == 24 ? 0 : hour, minute, second);
  const QString zone = match.captured(8);

  QDateTime value;
  std::int64_t extraMicros = fractionMicros;
  if (zone.isEmpty()) {
    value = localInstant(date, time);
    // The first moment after a gap carries no fraction of the skipped time.
    if (value.time() != time) extraMicros = 0;
  } else if (zone.compare(QStringLiteral("z"), Qt::CaseInsensitive) == 0) {
    value = QDateTime(date, time, QTimeZone::utc());
  } else {
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int offset = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
    value = QDateTime(date, time, QTimeZone(offset));
  }
  if (hour == 24) value = value.addDays(1);
  if (!value.isValid()) return std::nullopt;
  return DateTime(value.toMSecsSinceEpoch() * kMicrosPerMilli + extraMicros, !zone.isEmpty());
}

DateTime DateTime::fromJson(const Json& json) {
  const auto text = JsonCodec<std::string>::read(json);
  if (auto value = parse(text)) return *value;
  throw JsonReadError("not an ISO-8601 date-time: \"" + text + "\"");
}

Json DateTime::toJson() const { return toIso8601().toStdString(); }
