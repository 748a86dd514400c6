#pragma once

// How keyboard focus shows on what can be pressed.

namespace metrics {

// Keyboard focus draws a ring of the content colour this wide inside the
// pressable shape, over its state layer.
inline constexpr double kFocusRingWidth = 2;

}  // namespace metrics
