/*
 * Looks a tone up in the palette's list and solves it through hct::toRgb only on a miss, then
 * stores it.
 */
#include "color/tonal_palette.h"

#include <algorithm>

QRgb TonalPalette::tone(double tone) const {
  const auto known = std::find_if(tones_.begin(), tones_.end(),
                                  [tone](const auto& entry) { return entry.first == tone; });
  if (known != tones_.end()) return known->second;
  const QRgb rgb = hct::toRgb(hue_, chroma_, tone);
  tones_.emplace_back(tone, rgb);
  return rgb;
}
