/*
 * Turns raw accent-colour and text-size readings into colours and scale factors. The functions
 * keep no state, and those returning an optional reject unusable input with none.
 */
#include "platform/system_look.h"

#include <cmath>

namespace platform::system_look {

namespace {
constexpr int kShadeCount = 8;
constexpr int kShadeBytes = 4;
constexpr int kLightThemeShade = 4;
constexpr int kDarkThemeShade = 1;
constexpr quint32 kMinTextPercent = 100;
constexpr quint32 kMaxTextPercent = 225;

QColor shade(const QByteArray& shades, int index) {
  // Plain char may be signed, so without the cast 0xFF could reach QColor as -1. Entry 4 starts at
  // byte 16; its fourth byte is not read.
  const auto byte = [&](int offset) { return static_cast<unsigned char>(shades[index * kShadeBytes + offset]); };
  return QColor(byte(0), byte(1), byte(2));
}
}  // namespace

QColor fromAbgr(quint32 value) {
  // Red sits in the lowest byte: 0xFF112233 gives red 0x33, green 0x22 and blue 0x11.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

std::optional<AccentPalette> paletteFromAccentShades(const QByteArray& shades) {
  // The exact size of 32 bytes also keeps the unchecked indexing in shade within bounds.
  if (shades.size() != kShadeCount * kShadeBytes) return std::nullopt;
  return AccentPalette{shade(shades, kLightThemeShade), shade(shades, kDarkThemeShade)};
}

std::optional<double> textScaleFromPercent(quint32 percent) {
  if (percent < kMinTextPercent || percent > kMaxTextPercent) return std::nullopt;
  return percent / 100.0;
}

std::optional<double> textScaleFromFontSize(double systemPointSize, double defaultPointSize) {
  // NaN would pass the comparisons with 0, so finiteness is tested separately.
  if (!std::isfinite(systemPointSize) || !std::isfinite(defaultPointSize) || systemPointSize <= 0 ||
      defaultPointSize <= 0)
    return std::nullopt;
  return systemPointSize / defaultPointSize;
}

}  // namespace platform::system_look
