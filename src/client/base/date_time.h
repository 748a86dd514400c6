#pragma once

// A date-time with microsecond resolution, local or UTC, with the ISO-8601 text
// forms the settings and the kernel use. QDateTime stops at milliseconds, and
// profile dates must round-trip their microseconds.

#include <QDateTime>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_io.h"

class DateTime {
 public:
  DateTime() = default;

  static DateTime now();
  static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false);
  static DateTime fromQDateTime(const QDateTime& value);
  // Any ISO-8601 date-time: "2024-05-01", "2024-05-01T10:00:00.123456",
  // "2024-05-01 10:00:00Z", "...+02:00". A text with a zone reads as that instant (UTC).
  static std::optional<DateTime> parse(std::string_view text);

  [[nodiscard]] std::int64_t microsecondsSinceEpoch() const { return micros_; }
  [[nodiscard]] std::int64_t millisecondsSinceEpoch() const;
  [[nodiscard]] bool isUtc() const { return utc_; }
  [[nodiscard]] DateTime toLocal() const { return {micros_, false}; }
  [[nodiscard]] DateTime toUtc() const { return {micros_, true}; }
  [[nodiscard]] QDateTime toQDateTime() const;

  // "2024-05-01T10:00:00.123" plus three more digits when the microseconds are not
  // zero; "Z" at the end for UTC.
  [[nodiscard]] QString toIso8601() const;
  // "2024-05-01 10:00:00.123" in the same manner.
  [[nodiscard]] QString toString() const;

  [[nodiscard]] DateTime addMicroseconds(std::int64_t micros) const { return {micros_ + micros, utc_}; }

  // Equal when they name the same instant in the same zone kind.
  bool operator==(const DateTime&) const = default;
  auto operator<=>(const DateTime& other) const { return micros_ <=> other.micros_; }

  static DateTime fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;

 private:
  DateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}

  std::int64_t micros_ = 0;
  bool utc_ = false;
};
