/*
 * Turns small inputs into labels, file names, locales and clock texts, and forwards ids, the local
 * address and the text scale from the modules that supply them. headerParameters does the parsing
 * for getFileNameForDisposition, incremented does the counting for getOverwriteLabel, and
 * getDateStringLast2 pads the fields of both clock texts. Missing input gives none or a fixed
 * default instead of an error. The text scale is kept between calls, in a function-local static
 * that the test setter overwrites.
 */
#include "common/utils.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <cmath>

#include "base/ids.h"
#include "base/outside_text.h"
#include "common/network_interface_ext.h"
#include "platform/system_look.h"

namespace {

// Splits a header value at ";" outside quoted strings and reads each
// `name=value` parameter (names lower-cased, quoted values unquoted). The first
// part, the disposition type, has no "=" and is skipped.
std::map<QString, QString> headerParameters(const QString& value) {
  std::map<QString, QString> parameters;
  QStringList parts;
  QString current;
  bool quoted = false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const auto c = value[i];
    // Inside quotes a backslash is copied together with the character after it, so an escaped
    // quote does not end the quoted string. The backslash itself goes only when the value is
    // unquoted below.
    if (quoted && c == u'\\' && i + 1 < value.size()) {
      current += c;
      current += value[++i];
      continue;
    }
    // The quote marks stay in the part, because the unquoting below recognises a quoted value by
    // them. `attachment; filename="a;b.txt"` gives two parts, as its second ";" is inside quotes.
    if (c == u'"') quoted = !quoted;
    if (c == u';' && !quoted) {
      parts << current;
      current.clear();
      continue;
    }
    current += c;
  }
  // The last part has no ";" after it, so the loop has not stored it.
  parts << current;

  for (const auto& part : parts) {
    const auto equals = part.indexOf(u'=');
    if (equals < 0) continue;
    const auto name = part.left(equals).trimmed().toLower();
    auto text = part.mid(equals + 1).trimmed();
    // The size test keeps a lone quote mark from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
      const auto inner = text.mid(1, text.size() - 2);
      text.clear();
      for (qsizetype i = 0; i < inner.size(); ++i) {
        // Skips the backslash and takes the next character literally; a backslash at the very end
        // has nothing to escape and is kept.
        if (inner[i] == u'\\' && i + 1 < inner.size()) ++i;
        text += inner[i];
      }
    }
    // The first of several parameters with the same name wins.
    if (!name.isEmpty() && parameters.find(name) == parameters.end()) parameters.emplace(name, text);
  }
  return parameters;
}

// Adds one to a decimal digit text of any length.
QString incremented(QString digits) {
  // Carries from the right: each 9 becomes 0 and the loop moves on, and the first other digit is
  // raised and ends it. "129" gives "130"; "99" runs off the left end as "00" and gets a leading
  // 1, "100".
  auto i = digits.size() - 1;
  for (; i >= 0; --i) {
    if (digits[i] != u'9') {
      digits[i] = QChar(digits[i].unicode() + 1);
      return digits;
    }
    digits[i] = u'0';
  }
  return QStringLiteral("1") + digits;
}

}  // namespace

Utils& utils() {
  static Utils instance;
  return instance;
}

QString Utils::id() { return Ids::id(); }

QString Utils::uuidV4() { return Ids::uuidV4(); }

QString Utils::generateRandomString() {
  static constexpr char16_t kAlphanumeric[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int kAlphanumericCount = 62;
  constexpr char16_t kFirstIdeograph = 0x4E00;
  constexpr int kIdeographCount = 20902;  // up to U+9FA5
  auto* random = QRandomGenerator::global();
  // bounded(181) gives 0 to 180, hence 20 to 200 characters.
  const auto length = 20 + random->bounded(181);
  QString text;
  text.reserve(length);
  for (int i = 0; i < length; ++i) {
    if (random->bounded(2) == 0) text += QChar(kAlphanumeric[random->bounded(kAlphanumericCount)]);
    else text += QChar(char16_t(kFirstIdeograph + random->bounded(kIdeographCount)));
  }
  return text;
}

QString Utils::getOverwriteLabel(const QString& label) {
  // `\z` ties the match to the very end of the label, so of several counters just the last is
  // raised: "Home(2)(007)" gives "Home(2)(8)".
  static const QRegularExpression counter(QStringLiteral("\\(([0-9]+)\\)\\z"));
  const auto match = counter.match(label);
  if (!match.hasMatch()) return label + QStringLiteral("(1)");
  auto digits = match.captured(1);
  // "(007)" counts as 7.
  while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
  return label.left(match.capturedStart(0)) + u'(' + incremented(digits) + u')';
}

std::optional<QString> Utils::getFileNameForDisposition(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const auto parameters = headerParameters(*value);
  // A name of any length from the server: what a label shows of it.
  if (const auto extended = parameters.find(QStringLiteral("filename*")); extended != parameters.end()) {
    // `UTF-8''a%20b.txt` splits into the charset and "a%20b.txt", which decodes to "a b.txt". A
    // value without "''" is passed over and the plain "filename" is tried.
    const auto parts = extended->second.split(QStringLiteral("''"));
    if (parts.size() > 1) return outside_text::cut(QUrl::fromPercentEncoding(parts[1].toUtf8()));
  }
  if (const auto plain = parameters.find(QStringLiteral("filename")); plain != parameters.end())
    return outside_text::cut(plain->second);
  return std::nullopt;
}

std::optional<AppLocale> Utils::getLocaleForString(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const auto parts = text->split(u'_');
  switch (parts.size()) {
    case 1:
      return AppLocale{parts[0], std::nullopt, std::nullopt};
    case 2:
      // The second of two parts goes into the last field, where "CN" of "zh_Hans_CN" goes too; the
      // middle field stays empty.
      return AppLocale{parts[0], std::nullopt, parts[1]};
    case 3:
      return AppLocale{parts[0], parts[1], parts[2]};
    default:
      return std::nullopt;
  }
}

QString Utils::getLocalIpAddress() { return NetworkInterfaceExt::preferredAddress(NetworkInterfaceExt::list()); }

QKeySequence Utils::controlSingleActivator() { return QKeySequence(Qt::CTRL | Qt::Key_W); }

QString Utils::getTimeText(std::optional<std::int64_t> milliseconds) {
  constexpr std::int64_t kMaxHours = 99;
  if (!milliseconds || *milliseconds < 0) return QStringLiteral("00:00:00");
  const auto seconds = static_cast<double>(*milliseconds) / 1000.0;
  const auto hours = static_cast<std::int64_t>(std::floor(seconds / 3600));
  // Beyond this limit getDateStringLast2 would drop the leading digit and show 100 hours as "00".
  if (hours > kMaxHours) return QStringLiteral("99:59:59");
  // 3,725,000 ms is 3725 s: one hour, 62.08 minutes of which 2 remain after the modulo, and 5
  // seconds, so "01:02:05".
  const auto minutes = static_cast<std::int64_t>(std::floor(std::fmod(seconds / 60, 60)));
  const auto secs = static_cast<std::int64_t>(std::floor(std::fmod(seconds, 60)));
  return getDateStringLast2(hours) + u':' + getDateStringLast2(minutes) + u':' + getDateStringLast2(secs);
}

QString Utils::getTimeDifference(const DateTime& from, const DateTime& now) {
  const auto micros = std::max<std::int64_t>(0, now.microsecondsSinceEpoch() - from.microsecondsSinceEpoch());
  const auto totalSeconds = micros / 1'000'000;
  return getDateStringLast2(totalSeconds / 3600) + u':' + getDateStringLast2(totalSeconds / 60 % 60) + u':' +
         getDateStringLast2(totalSeconds % 60);
}

QString Utils::getDateStringLast2(std::int64_t number) {
  const auto text = QStringLiteral("0") + QString::number(number);
  return text.right(2);
}

QString Utils::logFile(const DateTime& now) {
  return QStringLiteral("lumvik_") + now.toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(".log");
}

QString Utils::getTrayIconPath() { return QStringLiteral("assets/images/icon.ico"); }

namespace {
// The outer optional tells whether a reading was stored, the inner one whether that reading held a
// factor.
std::optional<std::optional<double>>& textScaleFactorRead() {
  static std::optional<std::optional<double>> read;
  return read;
}
}  // namespace

double Utils::defaultTextScaleFactor() {
  auto& read = textScaleFactorRead();
  // An empty reading is stored as well, so a platform that reports none is not asked again.
  if (!read) read.emplace(platform::system_look::textScaleFactor());
  return read->value_or(1.0);
}

void Utils::setDefaultTextScaleFactorForTesting(std::optional<double> factor) { textScaleFactorRead().emplace(factor); }
