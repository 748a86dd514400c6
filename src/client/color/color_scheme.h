#pragma once

// A full Material 3 colour scheme generated from one seed colour.
// Every colour is opaque (alpha 255).

#include <QColor>

#include "models/brightness.h"
#include "models/theme_props.h"

struct ColorScheme {
  Brightness brightness = Brightness::light;

  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceDim, surfaceBright;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor background, onBackground;
  QColor outline, outlineVariant;
  QColor shadow, scrim;
  QColor inverseSurface, onInverseSurface, inversePrimary;
  QColor surfaceTint;

  bool operator==(const ColorScheme&) const = default;
};

// The scheme for `seed` (alpha ignored) in the given brightness and variant.
[[nodiscard]] ColorScheme generateColorScheme(QColor seed, Brightness brightness, SchemeVariant variant);

// With `pureBlack`, a black surface and background, and the surface container
// darkened by 5 (the surface when it has none); otherwise the scheme unchanged.
[[nodiscard]] ColorScheme toPureBlack(const ColorScheme& scheme, bool pureBlack);
