#pragma once

// A perceptual colour space: hue and chroma of the CAM16 appearance model
// (standard viewing conditions: D65 white, an average surround and a mid-grey
// background) with CIE L* as tone. Equal tones have equal luminance, so the
// contrast of two colours follows from their tones alone.

#include <QRgb>
#include <array>

struct Hct {
  double hue = 0;     // degrees, 0 <= hue < 360
  double chroma = 0;  // 0 for greys; at most 113.4 inside sRGB (pure red)
  double tone = 0;    // CIE L*, 0 (black) to 100 (white)
};

namespace hct {

// Hue, chroma and tone of an sRGB colour; alpha is ignored.
[[nodiscard]] Hct fromRgb(QRgb rgb);

// The opaque sRGB colour of exactly `tone` and `hue` whose chroma is nearest
// `chroma`: where the gamut ends below that chroma, the most colourful colour
// of that hue and tone. A chroma near 0, or a tone at 0 or 100, gives a grey.
[[nodiscard]] QRgb toRgb(double hue, double chroma, double tone);
[[nodiscard]] inline QRgb toRgb(const Hct& hct) {
  return toRgb(hct.hue, hct.chroma, hct.tone);
}

// toRgb of this chroma and tone at every whole hue, 0 to 359.
[[nodiscard]] std::array<QRgb, 360> hueCircle(double chroma, double tone);

// The colour as toRgb gives it, read back: the hue, chroma and tone it really has.
[[nodiscard]] Hct solve(double hue, double chroma, double tone);

// Relative luminance (0..100) of a tone, and back.
[[nodiscard]] double yFromTone(double tone);
[[nodiscard]] double toneFromY(double y);

// CIE L*a*b* of an sRGB colour (D65 white).
struct Lab {
  double l = 0, a = 0, b = 0;
};
[[nodiscard]] Lab labFromRgb(QRgb rgb);

// Wraps an angle in degrees into 0 <= angle < 360.
[[nodiscard]] double wrapHue(double degrees);

}  // namespace hct
