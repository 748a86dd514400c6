/*
 * Converts between points on the palette and hue, saturation and value for a given widget size.
 * of() works out the measures once; hit testing, the square's colours and both thumb centres rely
 * on them, while the free functions turn hues into directions and back and build the final colour.
 */
#include "widgets/palette/palette_geometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kPaletteGeometryFullTurn = 360;
constexpr int kOpaque = 255;
}  // namespace

PaletteGeometry PaletteGeometry::of(const QSizeF& size) {
  PaletteGeometry g;
  g.center = QPointF(size.width() / 2, size.height() / 2);
  g.side = std::min(size.width(), size.height());
  g.trackRadius = g.side / 2 - palette_metrics::kRingWidth;
  // Dividing by √2 turns the radius left for the square's corners into half a side; a size too
  // small for the ring and gap gives 0, so the square is never hit.
  g.squareHalf = std::max(0.0, (g.trackRadius - palette_metrics::kSquareGap) / std::sqrt(2.0));
  return g;
}

PaletteArea PaletteGeometry::hitTest(const QPointF& point) const {
  const QPointF d = point - center;
  if (std::abs(d.x()) < squareHalf && std::abs(d.y()) < squareHalf) return PaletteArea::square;
  const double distance = std::hypot(d.x(), d.y());
  if (distance >= trackRadius && distance <= ringOuterRadius()) return PaletteArea::ring;
  return PaletteArea::none;
}

SaturationValue PaletteGeometry::squareColorAt(const QPointF& point) const {
  if (squareHalf <= 0) return {};
  const QPointF d = point - center;
  return {std::clamp(d.x() / (2 * squareHalf) + 0.5, 0.0, 1.0),
          std::clamp(0.5 - d.y() / (2 * squareHalf), 0.0, 1.0)};
}

QPointF PaletteGeometry::squareThumbCenter(const SaturationValue& sv) const {
  return center + QPointF((2 * sv.saturation - 1) * squareHalf, (1 - 2 * sv.value) * squareHalf);
}

QPointF PaletteGeometry::ringThumbCenter(double hue) const {
  return center + ringCenterRadius() * hueToVector(hue);
}

QPointF hueToVector(double hue) {
  const double a = qDegreesToRadians(hue);
  return {std::cos(a), std::sin(a)};
}

double vectorToHue(const QPointF& vector) {
  // atan2 gives −180 to 180 degrees; adding a turn before the remainder makes straight up, −90,
  // into 270.
  const double hue =
      std::fmod(qRadiansToDegrees(std::atan2(vector.y(), vector.x())) + kPaletteGeometryFullTurn, kPaletteGeometryFullTurn);
  return hue >= kPaletteGeometryFullTurn ? 0 : hue;
}

QColor paletteColor(const QColor& previous, double hue, const SaturationValue& sv) {
  const int alpha = previous.isValid() && previous.alpha() > 0 ? previous.alpha() : kOpaque;
  QColor c =
      QColor::fromHsvF(static_cast<float>(std::clamp(hue, 0.0, kPaletteGeometryFullTurn - 1e-9) / kPaletteGeometryFullTurn),
                       static_cast<float>(sv.saturation), static_cast<float>(sv.value));
  c.setAlpha(alpha);
  // QColor's == compares the spec too, so an HSV result would not equal the same colour held as
  // RGB.
  return c.toRgb();
}
