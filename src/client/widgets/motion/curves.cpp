/*
 * Builds easing curves as functions wrapped in Curve, whose copies share one immutable function
 * and whose transform() pins both ends. Cubic() and Interval() produce such curves, and
 * TweenSequence chains several of them by weight.
 */
#include "widgets/motion/curves.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCubicErrorBound = 1e-7;

double bezier(double p1, double p2, double s) {
  const double u = 1 - s;
  // One coordinate of the Bézier; the end points 0 and 1 are built in, so the first point's term
  // vanishes.
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

}  // namespace

Curve::Curve() : Curve([](double t) { return t; }) {}

Curve::Curve(std::function<double(double)> function)
    : function_(std::make_shared<const std::function<double(double)>>(std::move(function))) {}

double Curve::transform(double t) const {
  // Written as a negation so that NaN also gives 0.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return (*function_)(t);
}

Curve Curve::flipped() const {
  const Curve self = *this;
  return Curve([self](double t) { return 1 - self.transform(1 - t); });
}

Curve Cubic(double a, double b, double c, double d) {
  return Curve([a, b, c, d](double t) {
    // x(s) is monotonic for control x values in [0, 1]: bisection always converges.
    double lo = 0;
    double hi = 1;
    // For control values 0.42 and 0.58, t = 0.5 matches at the first midpoint. The cap of 64
    // halvings ends the search even if the error bound is never met.
    for (int i = 0; i < 64; ++i) {
      const double mid = (lo + hi) / 2;
      const double x = bezier(a, c, mid);
      if (std::abs(t - x) < kCubicErrorBound) return bezier(b, d, mid);
      if (x < t) lo = mid; else hi = mid;
    }
    return bezier(b, d, (lo + hi) / 2);
  });
}

Curve Interval(double begin, double end, const Curve& curve) {
  return Curve([begin, end, curve](double t) {
    if (t <= begin) return 0.0;
    // An empty or inverted interval becomes a step from 0 to 1 after begin, and is caught before
    // the division.
    if (t >= end || end <= begin) return 1.0;
    return curve.transform((t - begin) / (end - begin));
  });
}

namespace Curves {
// These are initialised at run time, so static initialisers in other source files cannot rely on
// them being ready.
const Curve linear;
const Curve ease = Cubic(0.25, 0.1, 0.25, 1.0);
const Curve easeIn = Cubic(0.42, 0, 1.0, 1.0);
const Curve easeOut = Cubic(0, 0, 0.58, 1.0);
const Curve easeInOut = Cubic(0.42, 0, 0.58, 1.0);
const Curve easeOutBack = Cubic(0.175, 0.885, 0.32, 1.275);
const Curve easeInBack = Cubic(0.6, -0.28, 0.735, 0.045);
const Curve easeInOutBack = Cubic(0.68, -0.55, 0.265, 1.55);
const Curve fastOutSlowIn = Cubic(0.4, 0, 0.2, 1.0);
const Curve legacyDecelerate = Cubic(0, 0, 0.2, 1.0);
const Curve standardDecelerate = Cubic(0, 0, 0, 1.0);
const Curve emphasizedAccelerate = Cubic(0.3, 0, 0.8, 0.15);
}  // namespace Curves

TweenSequence::TweenSequence(std::vector<Item> items) : items_(std::move(items)) {
  for (const auto& item : items_) totalWeight_ += item.weight;
}

double TweenSequence::transform(double t) const {
  if (items_.empty()) return 0;
  t = std::clamp(t, 0.0, 1.0);
  if (t >= 1) return items_.back().end;
  double start = 0;
  for (const auto& item : items_) {
    const double span = item.weight / totalWeight_;
    const double stop = start + span;
    // Weights 1 and 3 give shares 0.25 and 0.75, so t = 0.4 lies at 0.15 / 0.75 = 0.2 of the
    // second segment. The last segment also takes any t that rounding leaves beyond its computed
    // stop.
    if (t < stop || &item == &items_.back()) {
      // A segment without width counts as finished, which avoids dividing by zero.
      const double local = span > 0 ? (t - start) / span : 1;
      return lerp(item.begin, item.end, item.curve.transform(local));
    }
    start = stop;
  }
  return items_.back().end;
}

TweenSequence TweenSequence::flipped() const {
  std::vector<Item> reversed;
  reversed.reserve(items_.size());
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    reversed.push_back({it->end, it->begin, it->curve.flipped(), it->weight});
  }
  return TweenSequence(std::move(reversed));
}
