#pragma once

// Sizes and timings of pull-to-refresh.

#include "widgets/theme/metrics.h"

namespace metrics {

// How far a pull reaches (in pixels of pull) before a release starts the refresh.
inline constexpr double kPullTrigger = 72;
// Pull per pixel dragged: the list resists a little.
inline constexpr double kPullDragFactor = 0.5;
// Pull per wheel notch (120 eighths of a degree) scrolled up at the top.
inline constexpr double kPullWheelNotch = 24;
// The disc: its size, the gap above it while refreshing, its arc's stroke.
inline constexpr int kPullDisc = 40;
inline constexpr int kPullRestTop = 16;
inline constexpr double kPullStroke = 2.5;
inline constexpr double kPullArcInset = 10;
inline constexpr double kPullElevation = 3;
// Room around the disc for its shadow.
inline constexpr int kPullShadowRoom = 8;
// The largest sweep of the arc while pulling, in degrees.
inline constexpr double kPullMaxSweep = 270;
// A wheel pull that stops for this long goes back; the disc goes back in kPullRetract.
inline constexpr Ms kPullWheelSettle{180};
inline constexpr Ms kPullRetract{200};

}  // namespace metrics
