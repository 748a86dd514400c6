#pragma once

// A line of chips that scrolls sideways inside a painted row (a connection's
// chain): how far one wheel notch moves it, and the width over which chips
// beyond its edge fade out.

namespace screens {

inline constexpr int kChipLineWheelStep = 48;
inline constexpr int kChipLineFade = 24;

}  // namespace screens
