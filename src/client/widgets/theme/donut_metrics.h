#pragma once

// The donut chart's ring: its stroke and the gaps between its arcs.

namespace donut_metrics {
inline constexpr double kStrokeWidth = 10;  // scaled by the text scale
// The gap is this many times the angle one stroke width spans on the ring.
inline constexpr double kGapFactor = 1.2;
}  // namespace donut_metrics
