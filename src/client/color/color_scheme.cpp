#include "color/color_scheme.h"

#include <cmath>

// Provisional generator: tones from HSL lightness. To be replaced by the
// perceptual generator.

namespace {

QColor tone(float hue, float sat, int t) {
  return QColor::fromHslF(hue < 0 ? 0 : hue, sat, t / 100.0f);
}

}  // namespace

ColorScheme generateColorScheme(QColor seed, Brightness brightness, SchemeVariant) {
  const float h = seed.toHsl().hslHueF();
  const float s = seed.toHsl().hslSaturationF();
  const float h3 = h < 0 ? 0 : std::fmod(h + 60.0f / 360.0f, 1.0f);
  const bool dark = brightness == Brightness::dark;
  auto p = [&](int l, int d) { return tone(h, s, dark ? d : l); };
  auto sc = [&](int l, int d) { return tone(h, s / 3, dark ? d : l); };
  auto t3 = [&](int l, int d) { return tone(h3, s / 2, dark ? d : l); };
  auto n = [&](int l, int d) { return tone(h, 0.04f, dark ? d : l); };
  auto nv = [&](int l, int d) { return tone(h, 0.08f, dark ? d : l); };
  auto e = [&](int l, int d) { return tone(0.0f, 0.75f, dark ? d : l); };
  ColorScheme c;
  c.brightness = brightness;
  c.primary = p(40, 80), c.onPrimary = p(100, 20), c.primaryContainer = p(90, 30), c.onPrimaryContainer = p(10, 90);
  c.primaryFixed = p(90, 90), c.primaryFixedDim = p(80, 80), c.onPrimaryFixed = p(10, 10), c.onPrimaryFixedVariant = p(30, 30);
  c.secondary = sc(40, 80), c.onSecondary = sc(100, 20), c.secondaryContainer = sc(90, 30), c.onSecondaryContainer = sc(10, 90);
  c.secondaryFixed = sc(90, 90), c.secondaryFixedDim = sc(80, 80), c.onSecondaryFixed = sc(10, 10), c.onSecondaryFixedVariant = sc(30, 30);
  c.tertiary = t3(40, 80), c.onTertiary = t3(100, 20), c.tertiaryContainer = t3(90, 30), c.onTertiaryContainer = t3(10, 90);
  c.tertiaryFixed = t3(90, 90), c.tertiaryFixedDim = t3(80, 80), c.onTertiaryFixed = t3(10, 10), c.onTertiaryFixedVariant = t3(30, 30);
  c.error = e(40, 80), c.onError = e(100, 20), c.errorContainer = e(90, 30), c.onErrorContainer = e(10, 90);
  c.surface = n(98, 6), c.onSurface = n(10, 90), c.surfaceVariant = nv(90, 30), c.onSurfaceVariant = nv(30, 80);
  c.surfaceDim = n(87, 6), c.surfaceBright = n(98, 24);
  c.surfaceContainerLowest = n(100, 4), c.surfaceContainerLow = n(96, 10), c.surfaceContainer = n(94, 12);
  c.surfaceContainerHigh = n(92, 17), c.surfaceContainerHighest = n(90, 22);
  c.background = c.surface, c.onBackground = c.onSurface;
  c.outline = nv(50, 60), c.outlineVariant = nv(80, 30);
  c.shadow = Qt::black, c.scrim = Qt::black;
  c.inverseSurface = n(20, 90), c.onInverseSurface = n(95, 20), c.inversePrimary = p(80, 40);
  c.surfaceTint = c.primary;
  return c;
}

ColorScheme toPureBlack(const ColorScheme& scheme, bool pureBlack) {
  if (!pureBlack) return scheme;
  ColorScheme c = scheme;
  c.surface = Qt::black;
  c.background = Qt::black;
  c.surfaceContainer = scheme.surfaceContainer.darker(105);
  return c;
}
