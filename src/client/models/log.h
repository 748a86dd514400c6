#pragma once

// Log lines of the kernel and of the client, and the logs page's list and filter.

#include <QString>
#include <vector>

#include "base/json_io.h"
#include "enum/enums.h"

struct Log {
  LogLevel logLevel = LogLevel::info;
  QString payload;
  QString dateTime;  // local time, "YYYY-MM-DD HH:MM:SS"

  // An info line stamped with the current local time.
  [[nodiscard]] static Log app(QString payload);
  // The current local time as log lines carry it: "2024-05-01 10:00:00".
  [[nodiscard]] static QString timeNow();

  bool operator==(const Log&) const = default;

  // {"LogLevel", "Payload"}: level info and payload "" when missing. A "dateTime"
  // in the JSON is ignored: a line read gets the time at which it is read.
  [[nodiscard]] static Log fromJson(const Json& json);
  // {"LogLevel", "Payload", "dateTime"}
  [[nodiscard]] Json toJson() const;
  // Also the line of an exported log file:
  // "Log(logLevel: LogLevel.info, payload: started, dateTime: 2024-05-01 10:00:00)".
  [[nodiscard]] QString toString() const;
};

struct LogsState {
  std::vector<Log> logs;
  std::vector<QString> keywords;  // level names the list is narrowed to
  QString query;
  bool autoScrollToEnd = true;

  // The lines whose level name equals every keyword and whose payload or level
  // name contains the lower-cased query, in stored order.
  [[nodiscard]] std::vector<Log> list() const;

  bool operator==(const LogsState&) const = default;
  [[nodiscard]] QString toString() const;
};
