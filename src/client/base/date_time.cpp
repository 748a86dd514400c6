#include "base/date_time.h"

#include <QTimeZone>
#include <chrono>
#include <limits>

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
// made again only when TZ changes. With it, the stretch of time around the last
// local time read, over which the zone's offset stays the same: a local time
// well inside it is that offset away from UTC, with no question to the zone.
struct OffsetSpan {
  std::int64_t fromMs = 0;  // first instant with the offset
  std::int64_t toMs = 0;    // first instant past it
  int offsetSeconds = 0;
};

struct LocalZoneCache {
  bool ready = false;
  bool set = false;
  QByteArray tz;
  QTimeZone zone;
  std::optional<OffsetSpan> span;
};

LocalZoneCache& localZoneCache() {
  thread_local LocalZoneCache cache;
  const bool set = qEnvironmentVariableIsSet("TZ");
  const QByteArray tz = set ? qgetenv("TZ") : QByteArray();
  if (!cache.ready || cache.set != set || cache.tz != tz) {
    cache.ready = true;
    cache.set = set;
    cache.tz = tz;
    cache.zone = QTimeZone::systemTimeZone();
    cache.span.reset();
  }
  return cache;
}

// Nothing when Qt cannot read the zone: local time is then used as it is.
const QTimeZone* localZone() {
  const auto& cache = localZoneCache();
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

constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;
constexpr qint64 kUnixEpochJulianDay = 2440588;  // 1970-01-01
// Offsets of every zone differ by less than this; a local time this far inside
// a stretch of one offset can stand for no instant outside it.
constexpr std::int64_t kSpanMarginMs = 2 * kMsPerDay;

// The instant of a local date and time (given as if it were UTC) when it lies
// well inside the stretch of one offset last seen; nothing otherwise.
std::optional<std::int64_t> localInstantNearLast(std::int64_t asUtcMs) {
  const auto& cache = localZoneCache();
  if (!cache.zone.isValid() || !cache.span) return std::nullopt;
  const auto& span = *cache.span;
  const std::int64_t ms = asUtcMs - span.offsetSeconds * 1000LL;
  if (ms < span.fromMs + kSpanMarginMs || ms >= span.toMs - kSpanMarginMs) return std::nullopt;
  return ms;
}

// Keeps the stretch of the local zone's offset that holds the instant `ms`.
void rememberLocalSpan(std::int64_t ms) {
  auto& cache = localZoneCache();
  if (!cache.zone.isValid()) return;
  constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max() / 2;
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
  OffsetSpan span{.fromMs = -kForever, .toMs = kForever, .offsetSeconds = cache.zone.offsetFromUtc(at)};
  if (cache.zone.hasTransitions()) {
    // The transition at `ms` itself, if any, starts the stretch.
    const auto before = cache.zone.previousTransition(at.addMSecs(1));
    const auto after = cache.zone.nextTransition(at);
    if (before.atUtc.isValid()) span.fromMs = before.atUtc.toMSecsSinceEpoch();
    if (after.atUtc.isValid()) span.toMs = after.atUtc.toMSecsSinceEpoch();
  }
  cache.span = span;
}

// The parts of an ISO-8601 date-time text: a date in the extended or basic
// form ("2024-05-01", "20240501", a year of 4 to 6 digits with a sign), then
// optionally "T" or a blank, the time to the hour, minute or second with a
// fraction after "." or ",", and a zone ("Z" or an offset such as "+02",
// "+0200", "+02:00", blanks allowed before it). A final line end is allowed.
enum class Zone { local, utc, offset };

struct Iso8601Fields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int64_t fractionMicros = 0;  // digits past the sixth dropped
  Zone zone = Zone::local;
  int offsetSeconds = 0;
};

class Iso8601Scanner {
 public:
  explicit Iso8601Scanner(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

  [[nodiscard]] std::size_t at() const { return at_; }
  [[nodiscard]] bool atEnd() const {
    return at_ == text_.size() || (at_ + 1 == text_.size() && text_[at_] == '\n');
  }
  [[nodiscard]] bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++at_;
    return true;
  }
  [[nodiscard]] bool digitAt(std::size_t offset) const {
    return at_ + offset < text_.size() && text_[at_ + offset] >= '0' && text_[at_ + offset] <= '9';
  }
  // Two digits as a number, or -1.
  int twoDigits() {
    if (!digitAt(0) || !digitAt(1)) return -1;
    const int value = (text_[at_] - '0') * 10 + (text_[at_ + 1] - '0');
    at_ += 2;
    return value;
  }
  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || (text_[at_] >= '\t' && text_[at_] <= '\r'))) ++at_;
  }
  // The fraction's digits (at least one) as microseconds.
  bool fraction(std::int64_t& micros) {
    if (!digitAt(0)) return false;
    micros = 0;
    int count = 0;
    for (; digitAt(0); ++at_, ++count) {
      if (count < 6) micros = micros * 10 + (text_[at_] - '0');
    }
    for (; count < 6; ++count) micros *= 10;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_;
};

// What follows the year; false when the rest is no date-time.
bool scanAfterYear(Iso8601Scanner& s, Iso8601Fields& f) {
  s.take('-');
  if ((f.month = s.twoDigits()) < 0) return false;
  s.take('-');
  if ((f.day = s.twoDigits()) < 0) return false;
  if (s.atEnd()) return true;
  if (!s.take('T') && !s.take(' ')) return false;
  if ((f.hour = s.twoDigits()) < 0) return false;
  Iso8601Scanner minute = s;
  minute.take(':');
  if (minute.digitAt(0) && minute.digitAt(1)) {
    s = minute;
    f.minute = s.twoDigits();
    Iso8601Scanner second = s;
    second.take(':');
    if (second.digitAt(0) && second.digitAt(1)) {
      s = second;
      f.second = s.twoDigits();
      if ((s.peek('.') || s.peek(',')) && s.digitAt(1)) {
        s.take(s.peek('.') ? '.' : ',');
        s.fraction(f.fractionMicros);
      }
    }
  }
  s.skipBlanks();
  if (s.take('Z') || s.take('z')) {
    f.zone = Zone::utc;
  } else if (s.peek('+') || s.peek('-')) {
    const int sign = s.peek('-') ? -1 : 1;
    s.take(sign < 0 ? '-' : '+');
    const int hours = s.twoDigits();
    if (hours < 0) return false;
    int minutes = 0;
    Iso8601Scanner rest = s;
    rest.take(':');
    if (rest.digitAt(0) && rest.digitAt(1)) {
      s = rest;
      minutes = s.twoDigits();
    }
    f.zone = Zone::offset;
    f.offsetSeconds = sign * (hours * 3600 + minutes * 60);
  }
  return s.atEnd();
}

std::optional<Iso8601Fields> scanIso8601(std::string_view text) {
  std::size_t digitsFrom = 0;
  int sign = 1;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    sign = text.front() == '-' ? -1 : 1;
    digitsFrom = 1;
  }
  std::size_t digits = 0;
  while (digitsFrom + digits < text.size() && text[digitsFrom + digits] >= '0' && text[digitsFrom + digits] <= '9')
    ++digits;
  // The year takes as many digits as it can (up to six) and gives them back
  // one by one while the rest does not read.
  for (std::size_t length = std::min<std::size_t>(digits, 6); length >= 4; --length) {
    Iso8601Fields fields;
    for (std::size_t i = 0; i < length; ++i) fields.year = fields.year * 10 + (text[digitsFrom + i] - '0');
    fields.year *= sign;
    Iso8601Scanner scanner(text, digitsFrom + length);
    if (scanAfterYear(scanner, fields)) return fields;
  }
  return std::nullopt;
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
  const auto fields = scanIso8601(input);
  if (!fields) return std::nullopt;
  const auto& f = *fields;
  const QDate date(f.year, f.month, f.day);
  // 24:00:00 is the end of the day; no other time past 23:59:59 exists.
  const bool endOfDay = f.hour == 24 && f.minute == 0 && f.second == 0 && f.fractionMicros == 0;
  if (!date.isValid() || (f.hour > 23 && !endOfDay) || f.minute > 59 || f.second > 59) return std::nullopt;
  const std::int64_t dayMs = (date.toJulianDay() - kUnixEpochJulianDay + (endOfDay ? 1 : 0)) * kMsPerDay;
  const std::int64_t asUtcMs = dayMs + ((endOfDay ? 0 : f.hour) * 3600LL + f.minute * 60LL + f.second) * 1000;

  if (f.zone == Zone::utc) return DateTime(asUtcMs * kMicrosPerMilli + f.fractionMicros, true);
  if (f.zone == Zone::offset) {
    // Beyond the largest offset a zone can have, the text names no instant.
    if (f.offsetSeconds < QTimeZone::MinUtcOffsetSecs || f.offsetSeconds > QTimeZone::MaxUtcOffsetSecs)
      return std::nullopt;
    return DateTime((asUtcMs - f.offsetSeconds * 1000LL) * kMicrosPerMilli + f.fractionMicros, true);
  }
  if (const auto ms = localInstantNearLast(asUtcMs)) return DateTime(*ms * kMicrosPerMilli + f.fractionMicros, false);

  const QTime time(endOfDay ? 0 : f.hour, f.minute, f.second);
  QDateTime value = localInstant(date, time);
  // The first moment after a gap carries no fraction of the skipped time.
  const std::int64_t extraMicros = value.time() != time ? 0 : f.fractionMicros;
  if (endOfDay) value = value.addDays(1);
  if (!value.isValid()) return std::nullopt;
  const std::int64_t ms = value.toMSecsSinceEpoch();
  rememberLocalSpan(ms);
  return DateTime(ms * kMicrosPerMilli + extraMicros, false);
}

DateTime DateTime::fromJson(const Json& json) {
  const auto text = JsonCodec<std::string>::read(json);
  if (auto value = parse(text)) return *value;
  throw JsonReadError("not an ISO-8601 date-time: \"" + text + "\"");
}

Json DateTime::toJson() const { return toIso8601().toStdString(); }
