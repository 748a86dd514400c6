#pragma once

// Sizes of the colour palette wheel: the hue ring, the square inside it and
// the thumbs on both.

namespace palette_metrics {
// The wheel's side where nothing else asks (the theme page shows it so).
inline constexpr int kSide = 250;
inline constexpr double kRingWidth = 20;
inline constexpr double kSquareGap = 8;
inline constexpr double kSquareRadius = 4;
inline constexpr double kSquareThumbRadius = 12;
inline constexpr double kRingThumbRadius = 14;
inline constexpr double kThumbOuterStroke = 5;
inline constexpr double kThumbInnerStroke = 3;
inline constexpr int kHueSegments = 360;
// Each hue arc starts half a degree early and sweeps 1.5 degrees, so neighbours overlap.
inline constexpr double kHueArcLead = 0.5;
inline constexpr double kHueArcSweep = 1.5;
// By keys: the hue turns in degrees, saturation and value move in shares of
// the square; the page keys take the larger steps.
inline constexpr double kKeyHueStep = 5;
inline constexpr double kKeyHuePage = 30;
inline constexpr double kKeyToneStep = 0.05;
inline constexpr double kKeyTonePage = 0.25;
// The keyboard's ring lies this far from the part it marks.
inline constexpr double kKeyRingGap = 1;
}  // namespace palette_metrics
