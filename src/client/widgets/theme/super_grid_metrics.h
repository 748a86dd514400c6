#pragma once

// The dashboard's edit-mode grid: the wobble, the glides, the delete button,
// the cards' corners and the drop's spring.

#include <chrono>

#include "widgets/motion/spring.h"
#include "widgets/theme/metrics.h"

namespace super_grid_metrics {
inline constexpr double kShakeAmplitude = 0.012;  // radians
inline constexpr double kShakeFactorMin = 0.7;
inline constexpr double kShakeFactorMax = 1.0;
// Painted swing levels: about one per frame of a 120 ms swing at 60 frames a second.
inline constexpr int kShakeLevels = 9;
inline constexpr std::chrono::milliseconds kShake{120};
inline constexpr std::chrono::milliseconds kGlide{300};
inline constexpr std::chrono::milliseconds kDelete{300};
inline constexpr std::chrono::milliseconds kTargetDebounce{300};
inline constexpr double kDeleteScale = 0.4;
inline constexpr double kDeleteButtonBox = 24;
inline constexpr double kDeleteButtonPadding = 2;
inline constexpr double kDeleteButtonOverhang = 8;  // above the card and beyond its right edge
inline constexpr double kPlaceholderOpacity = 0.6;
inline constexpr double kFeedbackElevation = metrics::kDragElevation;
inline constexpr double kCardRadius = 12;
inline constexpr double kAutoScrollVelocity = 40;  // pixels per step at most
// The drop flight: under-damped (damping ratio 0.5), so it overshoots.
inline constexpr SpringDescription kDropSpring{.mass = 1, .stiffness = 100, .damping = 10};
}  // namespace super_grid_metrics
