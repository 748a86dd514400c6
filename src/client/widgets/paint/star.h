#pragma once

#include <QPainterPath>
#include <QRectF>

// A rounded star inscribed in `bounds`, pointing up: its radius swings between
// the inner radius (inner ratio × half the side) and the outer one `points`
// times around. Fractional point counts grow the last point in. Rounding
// softens the points and valleys (0 sharp, 1 round).
struct StarShape {
  double points = 5;
  double innerRadiusRatio = 0.4;
  double pointRounding = 0;
  double valleyRounding = 0;
  // Pulls the valleys out towards the outer circle (0 none, 1 a circle).
  double squash = 0;
};

[[nodiscard]] QPainterPath starPath(const QRectF& bounds, const StarShape& shape);
