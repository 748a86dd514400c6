#include "widgets/paint/star.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

QPainterPath starPath(const QRectF& bounds, const StarShape& shape) {
  const double points = std::max(2.0, shape.points);
  const QPointF centre = bounds.center();
  const double outer = std::min(bounds.width(), bounds.height()) / 2;
  const double inner = outer * shape.innerRadiusRatio;
  const int whole = static_cast<int>(std::ceil(points));
  const double step = 2 * kPi / points;
  std::vector<QPointF> vertices;
  for (int i = 0; i < whole; ++i) {
    const double a = -kPi / 2 + i * step;
    vertices.emplace_back(centre.x() + outer * std::cos(a), centre.y() + outer * std::sin(a));
    const double b = a + step / 2;
    vertices.emplace_back(centre.x() + inner * std::cos(b), centre.y() + inner * std::sin(b));
  }
  // Round every corner with a quadratic curve through it.
  QPainterPath path;
  const int n = static_cast<int>(vertices.size());
  auto cut = [&](int i, double rounding) {
    const QPointF prev = vertices[(i + n - 1) % n];
    const QPointF cur = vertices[i];
    const QPointF next = vertices[(i + 1) % n];
    const double f = std::clamp(rounding, 0.0, 1.0) / 2;
    return std::pair{cur + (prev - cur) * f, cur + (next - cur) * f};
  };
  for (int i = 0; i < n; ++i) {
    const double rounding = i % 2 == 0 ? shape.pointRounding : shape.valleyRounding;
    const auto [in, out] = cut(i, rounding);
    if (i == 0) path.moveTo(in); else path.lineTo(in);
    path.quadTo(vertices[i], out);
  }
  path.closeSubpath();
  if (shape.squash > 0) {
    // Squash fills the valleys up towards a circle between the two radii.
    const double radius = inner + (outer - inner) * shape.squash * (inner / outer);
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    path = path.united(circle);
  }
  return path;
}
