#include "models/log.h"

#include "base/date_time.h"
#include "models/text_form.h"

namespace {
constexpr qsizetype kLogTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

QString levelName(LogLevel level) {
  const auto name = enumName(level);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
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
  std::vector<Log> passing;
  for (const auto& log : logs) {
    const QString level = levelName(log.logLevel);
    bool keywordsMatch = true;
    for (const auto& keyword : keywords)
      if (keyword != level) keywordsMatch = false;
    if (!keywordsMatch) continue;
    if (log.payload.toLower().contains(search) || level.contains(search)) passing.push_back(log);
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
