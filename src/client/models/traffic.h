#pragma once

// Traffic counters and a byte count prepared for display.

#include <QString>

#include "base/json_io.h"

// Upload and download byte counts: per update or in total as the kernel reports
// them, or one connection's totals. Integral counts are written back as integers.
struct Traffic {
  double up = 0;
  double down = 0;

  // "1.5KB ↑ 20B ↓": each count in its display unit.
  [[nodiscard]] QString desc() const;

  bool operator==(const Traffic&) const = default;

  // {"up", "down"}; 0 when null or missing.
  [[nodiscard]] static Traffic fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

// A scaled number and its unit, the name of a TrafficUnit: "1.5" and "KB".
struct TrafficShow {
  QString value;
  QString unit;

  // The value directly followed by the unit: "1.5KB".
  [[nodiscard]] QString show() const { return value + unit; }

  bool operator==(const TrafficShow&) const = default;
  [[nodiscard]] QString toString() const;
};

namespace NumExt {
// A byte count in the largest unit up to TB that keeps it at least 1: 1536 gives
// "1.5" "KB", 1023 gives "1023" "B".
[[nodiscard]] TrafficShow traffic(double bytes);
}  // namespace NumExt
