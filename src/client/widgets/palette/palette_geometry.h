#pragma once

// Geometry of the colour palette wheel, free of any widget: a hue ring around
// a saturation (left to right) / value (bottom to top) square. Angles are in
// screen coordinates (y down), so hue 0 is at the right and hue 90 at the bottom.
//
//   const auto g = PaletteGeometry::of({250, 250});
//   g.hitTest(point);                 // square, ring or none
//   g.squareColorAt(point);           // {saturation, value}, clamped
//   g.ringThumbCenter(hue);

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "widgets/theme/palette_metrics.h"

struct SaturationValue {
  double saturation = 0;
  double value = 0;
};

enum class PaletteArea { none, square, ring };

struct PaletteGeometry {
  QPointF center;
  double side = 0;         // the smaller of width and height
  double trackRadius = 0;  // the ring's inner edge
  double squareHalf = 0;   // half the square's side

  [[nodiscard]] static PaletteGeometry of(const QSizeF& size);

  // The radius of the ring's centre line.
  [[nodiscard]] double ringCenterRadius() const {
    return side / 2 - palette_metrics::kRingWidth / 2;
  }
  [[nodiscard]] double ringOuterRadius() const { return trackRadius + palette_metrics::kRingWidth; }

  // Square strictly inside (|d| < q on both axes), else the ring (R ≤ |d| ≤ R + 20), else none.
  [[nodiscard]] PaletteArea hitTest(const QPointF& point) const;
  // Saturation and value at a point, each clamped to 0..1.
  [[nodiscard]] SaturationValue squareColorAt(const QPointF& point) const;
  [[nodiscard]] QPointF squareThumbCenter(const SaturationValue& sv) const;
  [[nodiscard]] QPointF ringThumbCenter(double hue) const;
};

// The unit vector of a hue in degrees.
[[nodiscard]] QPointF hueToVector(double hue);
// The hue of a vector from the centre, in [0, 360).
[[nodiscard]] double vectorToHue(const QPointF& vector);

// The colour the palette writes for hue, saturation and value, keeping the
// alpha of `previous`; a fully transparent previous colour gives an opaque one.
[[nodiscard]] QColor paletteColor(const QColor& previous, double hue, const SaturationValue& sv);
