#pragma once

#include <QString>

namespace NumExt {

// One decimal, then trailing zeros and a trailing point removed: 1.0 gives "1",
// 2.50 gives "2.5", 0.04 gives "0".
[[nodiscard]] QString fixed(double value);

}  // namespace NumExt

// Reals are equal when identical (NaN included) or numerically equal.
[[nodiscard]] bool sameReal(double a, double b);
