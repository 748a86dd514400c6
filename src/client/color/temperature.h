#pragma once

// Warm and cool around the hue circle: the seed's chroma and tone at every
// whole hue, each rated by its warmth. Used to choose a third colour that sits
// well beside the seed.

#include <QRgb>
#include <array>

#include "color/hct.h"

class HueTemperature {
 public:
  HueTemperature(QRgb seedRgb, const Hct& seed);

  // Warmth of a colour after Ou, Woodcock and Wright: above 0 warm, below cool.
  [[nodiscard]] static double warmth(QRgb rgb);

  // The first colour, going up in hue from the seed, whose accumulated change
  // in warmth reaches a sixth of the whole circle's: a near neighbour.
  [[nodiscard]] Hct analogous() const;

  // On the arc between the coldest and warmest colours that does not hold the
  // seed, the colour whose relative warmth mirrors the seed's.
  [[nodiscard]] Hct complement() const;

 private:
  static constexpr int kHues = 360;

  [[nodiscard]] double relative(double warmth) const;

  Hct seed_;
  double seedWarmth_ = 0;
  std::array<QRgb, kHues> colors_{};
  std::array<double, kHues> warmth_{};
  double coldestHue_ = 0, warmestHue_ = 0;
  double coldestWarmth_ = 0, warmestWarmth_ = 0;
};
