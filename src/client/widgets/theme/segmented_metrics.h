#pragma once

// Sizes, weights, durations and the spring of the sliding segmented control.

#include <chrono>

#include "widgets/motion/spring.h"

namespace segmented_metrics {
inline constexpr double kMinHeight = 28;
inline constexpr double kSegmentPadding = 10;  // on each side of a segment's content
inline constexpr double kSeparatorWidth = 1;
inline constexpr double kSeparatorInset = 5;
inline constexpr double kThumbOutset = 1;  // the thumb reaches 1 beyond its segment on each side
inline constexpr double kThumbRadius = 8;
inline constexpr double kThumbShadowGrow = 0.5;
inline constexpr double kOutlineRadius = 9;
inline constexpr double kPressedScale = 0.95;
inline constexpr double kPressedOpacity = 0.2;
inline constexpr double kTooFar = 50;  // pointer distance beyond the control that clears a press
inline constexpr int kFontPixelSize = 13;
inline constexpr int kWeightHighlighted = 600;
inline constexpr int kWeightNormal = 500;
inline constexpr std::chrono::milliseconds kWeightChange{200};
inline constexpr std::chrono::milliseconds kOpacityChange{470};
// The one spring behind every thumb and scale run (critically damped).
inline constexpr SpringDescription kThumbSpring{
    .mass = 1, .stiffness = 503.551, .damping = 44.8799};
}  // namespace segmented_metrics
