#pragma once

#include <QString>

#include "models/traffic.h"

namespace NumExt {

// One decimal, then trailing zeros and a trailing point removed: 1.0 gives "1",
// 2.50 gives "2.5", 0.04 gives "0".
[[nodiscard]] QString fixed(double value);

// A byte count in the largest unit up to TB that keeps it at least 1: 1536 gives
// "1.5" "KB", 1023 gives "1023" "B".
[[nodiscard]] TrafficShow traffic(double bytes);

}  // namespace NumExt
