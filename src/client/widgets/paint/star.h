#pragma once

#include <QPainterPath>
#include <QRectF>

// A rounded star inscribed in `bounds`: `points` may be fractional (the last
// point grows in as the count rises). Inner radius, point and valley rounding
// are fractions; `squash` pulls the shape towards a circle.
struct StarShape {
  double points = 5;
  double innerRadiusRatio = 0.4;
  double pointRounding = 0;
  double valleyRounding = 0;
  double squash = 0;
};

[[nodiscard]] QPainterPath starPath(const QRectF& bounds, const StarShape& shape);
