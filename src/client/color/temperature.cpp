/*
 * Rates the 360 whole-hue colours of the seed's chroma and tone by warmth and picks companions
 * from them. The constructor fills the table and finds the extremes; analogous and complement then
 * only read it, through relative, which maps warmth onto 0 to 1 so that changes and mirror images
 * can be compared.
 */
#include "color/temperature.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

int wholeHue(double hue) {
  // The remainder takes 359.6, which rounds to 360, back to index 0.
  return static_cast<int>(std::lround(hue)) % 360;
}

// Whether `angle` lies on the arc that runs up from `from` to `to`.
bool onArc(double angle, double from, double to) {
  // When from is not below to, the arc crosses 0: from 300 to 40 it holds 350 and 20.
  return from < to ? from <= angle && angle <= to : from <= angle || angle <= to;
}

}  // namespace

double HueTemperature::warmth(QRgb rgb) {
  const hct::Lab lab = hct::labFromRgb(rgb);
  const double hue = hct::wrapHue(std::atan2(lab.b, lab.a) * kDegreesPerRadian);
  const double chroma = std::hypot(lab.a, lab.b);
  // The cosine peaks at Lab hue 50 and is lowest at 230; a grey has chroma 0 and rates -0.5.
  return -0.5 +
         0.02 * std::pow(chroma, 1.07) * std::cos(hct::wrapHue(hue - 50) / kDegreesPerRadian);
}

HueTemperature::HueTemperature(QRgb seedRgb, const Hct& seed)
    : seed_(seed), seedWarmth_(warmth(seedRgb)), colors_(hct::hueCircle(seed.chroma, seed.tone)) {
  // Starting from the seed keeps its own warmth inside the range that relative divides by.
  coldestHue_ = warmestHue_ = seed.hue;
  coldestWarmth_ = warmestWarmth_ = seedWarmth_;
  for (int hue = 0; hue < kHues; ++hue) {
    warmth_[hue] = warmth(colors_[hue]);
    if (warmth_[hue] < coldestWarmth_) coldestHue_ = hue, coldestWarmth_ = warmth_[hue];
    if (warmth_[hue] > warmestWarmth_) warmestHue_ = hue, warmestWarmth_ = warmth_[hue];
  }
}

double HueTemperature::relative(double warmth) const {
  const double range = warmestWarmth_ - coldestWarmth_;
  return range == 0 ? 0.5 : (warmth - coldestWarmth_) / range;
}

Hct HueTemperature::analogous() const {
  const int start = wholeHue(seed_.hue);
  double total = 0;
  for (int i = 0; i < kHues; ++i) {
    total += std::abs(relative(warmth_[(start + i + 1) % kHues]) -
                      relative(warmth_[(start + i) % kHues]));
  }
  // One rise and one fall make a total of 2, so the walk then stops after a change of 1/3.
  const double wanted = total / 6;
  double travelled = 0;
  for (int i = 1; i <= kHues; ++i) {
    const int hue = (start + i) % kHues;
    travelled += std::abs(relative(warmth_[hue]) - relative(warmth_[(hue + kHues - 1) % kHues]));
    if (travelled >= wanted) return hct::fromRgb(colors_[hue]);
  }
  return hct::fromRgb(colors_[start]);
}

Hct HueTemperature::complement() const {
  const bool seedOnColdToWarm = onArc(seed_.hue, coldestHue_, warmestHue_);
  const double from = seedOnColdToWarm ? warmestHue_ : coldestHue_;
  const double to = seedOnColdToWarm ? coldestHue_ : warmestHue_;
  // A seed at 0.8 looks for 0.2.
  const double wanted = 1 - relative(seedWarmth_);
  int best = wholeHue(seed_.hue);
  double bestError = 1e9;
  for (int step = 0; step <= kHues; ++step) {
    const double hue = hct::wrapHue(from + step);
    if (!onArc(hue, from, to)) continue;
    const int index = wholeHue(hue);
    const double error = std::abs(wanted - relative(warmth_[index]));
    if (error < bestError) best = index, bestError = error;
  }
  return hct::fromRgb(colors_[best]);
}
