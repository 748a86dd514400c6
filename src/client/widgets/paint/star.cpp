/*
 * Traces a star as a closed polygon whose radius follows a cosine wave, with the upper and lower
 * halves of the wave bent separately to sharpen or round points and valleys.
 */
#include "widgets/paint/star.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kSamplesPerPoint = 48;
}  // namespace

QPainterPath starPath(const QRectF& bounds, const StarShape& shape) {
  const double points = std::max(1.0, shape.points);
  const QPointF centre = bounds.center();
  const double outer = std::min(bounds.width(), bounds.height()) / 2;
  double inner = outer * std::clamp(shape.innerRadiusRatio, 0.0, 1.0);
  inner += (outer - inner) * std::clamp(shape.squash, 0.0, 1.0) * 0.5;
  // Wave exponents: below 1 the wave turns sharply, above 1 it dwells round.
  const auto exponent = [](double rounding) { return 0.35 + 1.3 * std::clamp(rounding, 0.0, 1.0); };
  const double pointSharpness = exponent(shape.pointRounding);
  const double valleySharpness = exponent(shape.valleyRounding);
  // Five points give 240 segments; 4.5 is rounded up and gives 240 too.
  const int samples = static_cast<int>(std::ceil(points)) * kSamplesPerPoint;
  QPainterPath path;
  for (int i = 0; i <= samples; ++i) {
    const double theta = 2 * kPi * i / samples;
    const double wave = (1 + std::cos(points * theta)) / 2;  // 1 at a point, 0 in a valley
    // Shape the top and the bottom of the wave apart.
    const double shaped = wave >= 0.5 ? 1 - std::pow(2 * (1 - wave), pointSharpness) / 2
                                      : std::pow(2 * wave, valleySharpness) / 2;
    // Both halves of the wave meet at 0.5, so the outline has no jump there. For a wave of 0.75,
    // exponent 1 keeps 0.75, while 0.35 gives about 0.61, a narrower point.
    const double r = inner + (outer - inner) * shaped;
    // Angle 0 points straight up because y grows downwards, and the angle then runs clockwise.
    const QPointF p(centre.x() + r * std::sin(theta), centre.y() - r * std::cos(theta));
    if (i == 0) path.moveTo(p); else path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}
