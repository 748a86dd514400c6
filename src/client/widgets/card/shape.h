#pragma once

#include <QPainterPath>
#include <QRectF>

// A rectangle with its own radius at each corner (0: square).
[[nodiscard]] QPainterPath roundedRectPath(const QRectF& rect, double topLeft, double topRight, double bottomRight,
                                           double bottomLeft);
[[nodiscard]] inline QPainterPath roundedRectPath(const QRectF& rect, double radius) {
  return roundedRectPath(rect, radius, radius, radius, radius);
}
