#pragma once

// A damped spring moving a unit mass-spring-damper system from `start` to `end`.
//
//   SpringSimulation s({.mass = 1, .stiffness = 100, .damping = 10});
//   s.x(0.36);        // position after 0.36 s (about 1.16: overshoots)
//   s.isDone(2.0);    // within the tolerance of the end, at rest

struct SpringDescription {
  double mass = 1;
  double stiffness = 100;
  double damping = 10;
};

class SpringSimulation {
 public:
  static constexpr double kDefaultTolerance = 1e-3;

  SpringSimulation(SpringDescription spring, double start = 0, double end = 1, double velocity = 0,
                   double tolerance = kDefaultTolerance);

  // Position and velocity at `seconds` after the start.
  [[nodiscard]] double x(double seconds) const;
  [[nodiscard]] double dx(double seconds) const;
  // Near the end and nearly at rest.
  [[nodiscard]] bool isDone(double seconds) const;

  [[nodiscard]] double end() const { return end_; }

 private:
  enum class Kind { critical, over, under };
  Kind kind_;
  double end_;
  double tolerance_;
  // Solution coefficients: critical (c1 + c2 t) e^(r t); over c1 e^(r1 t) + c2 e^(r2 t);
  // under e^(r t) (c1 cos(w t) + c2 sin(w t)).
  double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
};
