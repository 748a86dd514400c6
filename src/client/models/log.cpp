#include "models/log.h"

#include <QStringMatcher>
#include <array>

#include "base/date_time.h"
#include "models/text_form.h"

namespace {
constexpr qsizetype kLogTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

QString levelName(LogLevel level) {
  const auto name = enumName(level);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

constexpr std::size_t kLogLevelCount = static_cast<std::size_t>(LogLevel::silent) + 1;

// Whether a text, lower-cased, contains a lower-cased search, as
// text.toLower().contains(search) says, without a lower-cased copy of every
// ASCII text: an ASCII text lower-cases letter by letter to ASCII, so it is
// matched ignoring case against an ASCII search and never holds another one.
class LoweredSearch {
 public:
  explicit LoweredSearch(const QString& lowered)
      : lowered_(lowered), ascii_(QtPrivate::isAscii(QStringView(lowered))), matcher_(lowered, Qt::CaseInsensitive) {}

  [[nodiscard]] bool foundIn(const QString& text) const {
    if (lowered_.isEmpty()) return true;
    if (!QtPrivate::isAscii(QStringView(text))) return text.toLower().contains(lowered_);
    return ascii_ && matcher_.indexIn(text) >= 0;
  }

 private:
  QString lowered_;
  bool ascii_;
  QStringMatcher matcher_;
};
}  // namespace

Log Log::app(QString payload) { return {LogLevel::info, std::move(payload), timeNow()}; }

QString Log::timeNow() { return DateTime::now().toString().left(kLogTimeLength); }

Log Log::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Log");
  return {jsonio::field<LogLevel>(o, "LogLevel", LogLevel::info), jsonio::field<QString>(o, "Payload"), timeNow()};
}

Json Log::toJson() const {
  return {{"LogLevel", jsonio::write(logLevel)}, {"Payload", jsonio::write(payload)},
          {"dateTime", jsonio::write(dateTime)}};
}

QString Log::toString() const {
  return TextForm(QStringLiteral("Log")).add("logLevel", logLevel).add("payload", payload).add("dateTime", dateTime).str();
}

std::vector<Log> LogsState::list() const {
  const QString search = query.toLower();
  // Every level's name, made once rather than once per line.
  std::array<QString, kLogLevelCount> levels;
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = levelName(static_cast<LogLevel>(i));
  const LoweredSearch inPayload(search);
  std::vector<Log> passing;
  for (const auto& log : logs) {
    const QString& level = levels[static_cast<std::size_t>(log.logLevel)];
    bool keywordsMatch = true;
    for (const auto& keyword : keywords)
      if (keyword != level) keywordsMatch = false;
    if (!keywordsMatch) continue;
    if (inPayload.foundIn(log.payload) || level.contains(search)) passing.push_back(log);
  }
  return passing;
}

QString LogsState::toString() const {
  return TextForm(QStringLiteral("LogsState"))
      .add("logs", logs)
      .add("keywords", keywords)
      .add("query", query)
      .add("autoScrollToEnd", autoScrollToEnd)
      .str();
}
