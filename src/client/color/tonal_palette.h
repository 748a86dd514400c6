#pragma once

#include <QRgb>
#include <utility>
#include <vector>

#include "color/hct.h"

// Every tone of one hue and chroma; a tone whose chroma lies outside sRGB
// takes the most colourful colour the gamut has there.
class TonalPalette {
 public:
  TonalPalette() = default;
  TonalPalette(double hue, double chroma) : hue_(hct::wrapHue(hue)), chroma_(chroma) {}
  static TonalPalette of(const Hct& color) { return {color.hue, color.chroma}; }

  [[nodiscard]] double hue() const { return hue_; }
  [[nodiscard]] double chroma() const { return chroma_; }

  // The colour at `tone` (0..100); remembered, as schemes ask for some tones twice.
  [[nodiscard]] QRgb tone(double tone) const;

 private:
  double hue_ = 0;
  double chroma_ = 0;
  mutable std::vector<std::pair<double, QRgb>> tones_;
};
