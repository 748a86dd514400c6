/*
 * Derives new colours from a given one, by setting alpha, lowering lightness or mixing toward
 * white or black, and leaves the input unchanged.
 */
#include "common/color_ext.h"

#include <algorithm>
#include <cmath>

namespace ColorExtension {
namespace {

QColor withAlpha(const QColor& color, int alpha) {
  auto copy = color;
  copy.setAlpha(alpha);
  return copy;
}

// Rounds to nearest: 100 toward 255 at 0.5 is 177.5, giving 178. The clamp holds the channel in
// range for fractions outside 0..1.
int mix(int from, int to, double fraction) {
  return std::clamp(static_cast<int>(std::lround(from + (to - from) * fraction)), 0, 255);
}

}  // namespace

QColor opacity0(const QColor& color) { return withAlpha(color, 0); }
QColor opacity10(const QColor& color) { return withAlpha(color, 15); }
QColor opacity15(const QColor& color) { return withAlpha(color, 38); }
QColor opacity30(const QColor& color) { return withAlpha(color, 77); }
QColor opacity38(const QColor& color) { return withAlpha(color, 97); }
QColor opacity50(const QColor& color) { return withAlpha(color, 128); }
QColor opacity60(const QColor& color) { return withAlpha(color, 153); }
QColor opacity80(const QColor& color) { return withAlpha(color, 204); }

QString hex(const QColor& color) { return color.name(QColor::HexRgb).toUpper(); }

QColor darken(const QColor& color, int percent) {
  if (percent < 1) return color;
  // This black is opaque; at exactly 100 the path below also reaches black but keeps the alpha.
  if (percent > 100) return QColor(Qt::black);
  const auto hsl = color.toHsl();
  const auto lightness = std::clamp(hsl.lightnessF() - percent / 100.0, 0.0, 1.0);
  // Qt reports hue -1 for greys; raising it to 0 changes nothing at saturation 0.
  auto result = QColor::fromHslF(std::max(0.0f, hsl.hslHueF()), hsl.hslSaturationF(), static_cast<float>(lightness), hsl.alphaF());
  return result.toRgb();
}

QColor blendDarken(const QColor& color, bool darkTheme, double fraction) {
  const int target = darkTheme ? 255 : 0;
  const auto rgb = color.toRgb();
  // Alpha moves toward 255 in both themes: 128 at 0.5 becomes 192.
  return QColor(mix(rgb.red(), target, fraction), mix(rgb.green(), target, fraction), mix(rgb.blue(), target, fraction),
                mix(rgb.alpha(), 255, fraction));
}

}  // namespace ColorExtension
