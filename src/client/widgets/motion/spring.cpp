/*
 * Solves a damped spring in closed form, so any time in seconds can be evaluated directly, without
 * stepping through earlier ones. The constructor chooses the solution by the sign of the
 * discriminant and fits its coefficients to the starting offset and velocity. x() and dx()
 * evaluate that solution and its derivative, and isDone() tests both. The coefficients describe
 * the offset from end_, which x() adds back.
 */
#include "widgets/motion/spring.h"

#include <cmath>

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                                   double tolerance)
    : end_(end), tolerance_(tolerance) {
  const double m = spring.mass;
  const double c = spring.damping;
  const double k = spring.stiffness;
  const double distance = start - end;
  // The defaults give 100 - 400 = -300, so the spring is under-damped, with r1_ = -5 and w_ about
  // 8.66.
  const double cmk = c * c - 4 * m * k;
  if (cmk == 0) {
    kind_ = Kind::critical;
    r1_ = -c / (2 * m);
    c1_ = distance;
    c2_ = velocity - r1_ * distance;
  } else if (cmk > 0) {
    kind_ = Kind::over;
    r1_ = (-c - std::sqrt(cmk)) / (2 * m);
    r2_ = (-c + std::sqrt(cmk)) / (2 * m);
    // Solves c1 + c2 = distance and r1 c1 + r2 c2 = velocity.
    c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
    c1_ = distance - c2_;
  } else {
    kind_ = Kind::under;
    w_ = std::sqrt(4 * m * k - c * c) / (2 * m);
    r1_ = -c / (2 * m);
    c1_ = distance;
    c2_ = (velocity - r1_ * distance) / w_;
  }
}

double SpringSimulation::x(double t) const {
  switch (kind_) {
    case Kind::critical: return end_ + (c1_ + c2_ * t) * std::exp(r1_ * t);
    case Kind::over: return end_ + c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case Kind::under:
      return end_ + std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
  }
  return end_;
}

double SpringSimulation::dx(double t) const {
  switch (kind_) {
    case Kind::critical: {
      const double e = std::exp(r1_ * t);
      return r1_ * (c1_ + c2_ * t) * e + c2_ * e;
    }
    case Kind::over: return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case Kind::under: {
      const double e = std::exp(r1_ * t);
      const double cosine = std::cos(w_ * t);
      const double sine = std::sin(w_ * t);
      return e * (c2_ * w_ * cosine - c1_ * w_ * sine) + r1_ * e * (c2_ * sine + c1_ * cosine);
    }
  }
  return 0;
}

bool SpringSimulation::isDone(double t) const {
  // Both tests are needed: an oscillating spring crosses end_ at speed and stands still at each
  // turning point.
  return std::abs(x(t) - end_) < tolerance_ && std::abs(dx(t)) < tolerance_;
}
