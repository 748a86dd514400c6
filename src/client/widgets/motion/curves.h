#pragma once

// Animation curves: a map of the unit interval t in [0, 1] to a progress value,
// 0 at t = 0 and 1 at t = 1, possibly leaving [0, 1] in between (overshoot).
//
//   const Curve c = Curves::easeOutBack;
//   c.transform(0.5);                       // about 1.08
//   Interval(0.2, 0.6, Curves::ease);       // ease inside 0.2..0.6, flat outside
//   c.flipped();                            // 1 - c(1 - t)

#include <functional>
#include <memory>
#include <vector>

class Curve {
 public:
  Curve();  // linear
  explicit Curve(std::function<double(double)> function);

  // t is clamped to [0, 1]; the ends map exactly to 0 and 1.
  [[nodiscard]] double transform(double t) const;
  [[nodiscard]] Curve flipped() const;

 private:
  std::shared_ptr<const std::function<double(double)>> function_;
};

// A cubic Bézier from (0, 0) to (1, 1) with control points (a, b) and (c, d):
// solves x(s) = t for s and gives y(s).
[[nodiscard]] Curve Cubic(double a, double b, double c, double d);
// `curve` stretched over [begin, end]: 0 before begin, 1 after end.
[[nodiscard]] Curve Interval(double begin, double end, const Curve& curve = Curve());

namespace Curves {
extern const Curve linear;
extern const Curve ease;
extern const Curve easeIn;
extern const Curve easeOut;
extern const Curve easeInOut;
extern const Curve easeOutBack;
extern const Curve easeInBack;
extern const Curve easeInOutBack;
extern const Curve fastOutSlowIn;  // also "legacy"
extern const Curve legacyDecelerate;
extern const Curve standardDecelerate;
extern const Curve emphasizedAccelerate;
}  // namespace Curves

// A weighted sequence of segments: each segment takes a share of the unit
// interval in proportion to its weight and runs its curve from `begin` to `end`.
class TweenSequence {
 public:
  struct Item {
    double begin;
    double end;
    Curve curve;
    double weight;
  };

  explicit TweenSequence(std::vector<Item> items);

  [[nodiscard]] double transform(double t) const;
  // The sequence run backwards in time with each segment's curve flipped:
  // value(t) of the flipped form equals value(1 - t) of the original.
  [[nodiscard]] TweenSequence flipped() const;

 private:
  std::vector<Item> items_;
  double totalWeight_ = 0;
};

// Linear interpolation between two values.
[[nodiscard]] inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
