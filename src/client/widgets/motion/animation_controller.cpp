/*
 * Moves a value between 0 and 1 by evaluating functions of the elapsed milliseconds. The animation
 * methods each build a position function and an end test and pass them to run(), which replaces
 * whatever ran before and starts the ticker; tick() then evaluates them until the test holds.
 * Value and status signals go out only on a real change, and a run that is already done at time 0
 * finishes at once without starting the ticker.
 */
#include "widgets/motion/animation_controller.h"

#include <algorithm>
#include <cmath>

#include "widgets/motion/frame_clock.h"

namespace {
constexpr double kLower = 0;
constexpr double kUpper = 1;
// Frame times are sums of doubles: a leg ends within this of its duration.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

AnimationController::AnimationController(QObject* parent, std::chrono::milliseconds duration,
                                         std::optional<std::chrono::milliseconds> reverseDuration)
    : QObject(parent),
      duration_(duration),
      reverseDuration_(reverseDuration),
      ticker_(new Ticker(this, [this](double ms) { tick(ms); })) {}

bool AnimationController::isAnimating() const { return ticker_->isActive(); }

void AnimationController::setStatus(Status status) {
  // Recorded even when the status stays the same, because setValue() falls back on it for values
  // between the bounds.
  if (status == Status::forward || status == Status::reverse) lastDirection_ = status;
  if (status == status_) return;
  status_ = status;
  Q_EMIT statusChanged(status);
}

void AnimationController::setRaw(double value) {
  if (value == value_) return;
  value_ = value;
  Q_EMIT valueChanged(value);
}

void AnimationController::setValue(double value) {
  ticker_->stop();
  setRaw(std::clamp(value, kLower, kUpper));
  // Exact comparison works here because clamping returns the bound itself. The value is set before
  // the status, so a statusChanged listener reads the new value.
  if (value_ == kLower) {
    setStatus(Status::dismissed);
  } else if (value_ == kUpper) {
    setStatus(Status::completed);
  } else {
    setStatus(lastDirection_);
  }
}

void AnimationController::forward(std::optional<double> from) {
  if (from) setRaw(std::clamp(*from, kLower, kUpper));
  lastDirection_ = Status::forward;
  // With a duration of 300 ms and a value of 0.25, the remaining share is 0.75 and the run takes
  // 225 ms.
  const double share = std::abs(kUpper - value_) / (kUpper - kLower);
  const auto ms = std::chrono::milliseconds(static_cast<long long>(std::llround(duration_.count() * share)));
  animateTo(kUpper, ms);
}

void AnimationController::reverse(std::optional<double> from) {
  if (from) setRaw(std::clamp(*from, kLower, kUpper));
  lastDirection_ = Status::reverse;
  // Without a reverse duration of its own, the way back uses the forward one.
  const auto full = reverseDuration_.value_or(duration_);
  const double share = std::abs(value_ - kLower) / (kUpper - kLower);
  const auto ms = std::chrono::milliseconds(static_cast<long long>(std::llround(full.count() * share)));
  animateTo(kLower, ms);
}

void AnimationController::animateTo(double target, std::optional<std::chrono::milliseconds> duration,
                                    const Curve& curve) {
  target = std::clamp(target, kLower, kUpper);
  const double begin = value_;
  const Status running = target >= begin ? Status::forward : Status::reverse;
  // A target strictly between the bounds keeps the running direction as its final status, so
  // status() may say forward or reverse when nothing moves any more.
  const Status ended = target == kUpper ? Status::completed
                       : target == kLower ? Status::dismissed
                                          : running;
  double ms = duration ? static_cast<double>(duration->count())
                       : duration_.count() * std::abs(target - begin) / (kUpper - kLower);
  // Nothing to cover: a zero length makes the end test true at time 0, and run() finishes
  // immediately.
  if (begin == target) ms = 0;
  // Both functions capture by copy, including the curve, so the caller's curve may be a temporary.
  run([=](double t) { return ms <= 0 ? target : lerp(begin, target, curve.transform(t / ms)); },
      [=](double t) { return t >= ms - kTimeEpsilon; }, running, ended);
}

void AnimationController::repeat(bool reverse) {
  // At least 1 ms, since the period is a divisor below.
  const double period = static_cast<double>(std::max<long long>(1, duration_.count()));
  const double start = value_;
  // Continue from the current value: the first leg starts part-way.
  const double offset = start * period;
  run(
      [=](double t) {
        const double legs = (t + offset) / period;
        const double whole = std::floor(legs);
        const double frac = legs - whole;
        if (!reverse) return frac;
        // Even legs rise and odd legs fall. From 0.25 with a period of 200 the offset is 50; at t
        // = 200 that makes 1.25 legs, so the value is 1 - 0.25 = 0.75.
        return static_cast<long long>(whole) % 2 == 0 ? frac : 1 - frac;
      },
      [](double) { return false; }, Status::forward, Status::completed);
  // Set after run(), which clears statusAt_.
  if (reverse) {
    statusAt_ = [=](double t) {
      const auto leg = static_cast<long long>(std::floor((t + offset) / period));
      return leg % 2 == 0 ? Status::forward : Status::reverse;
    };
  }
}

void AnimationController::animateWith(const SpringSimulation& simulation) {
  // The run outlasts this call, so the functions hold their own copy of the simulation.
  const SpringSimulation s = simulation;
  const Status running = s.end() >= value_ ? Status::forward : Status::reverse;
  const Status ended = s.end() >= kUpper ? Status::completed : s.end() <= kLower ? Status::dismissed : running;
  // A spring may overshoot; the controller's bounds do not cut it.
  run([s](double t) { return s.x(t / 1000.0); }, [s](double t) { return s.isDone(t / 1000.0); }, running, ended);
  // Replaces the position given to run(), so that the finishing tick sets the spring's exact end
  // instead of a value merely close to it.
  position_ = [s](double t) { return s.isDone(t / 1000.0) ? s.end() : s.x(t / 1000.0); };
}

// Value and status stay as they were; no final status is set.
void AnimationController::stop() { ticker_->stop(); }

void AnimationController::run(std::function<double(double)> position, std::function<bool(double)> done,
                              Status running, Status ended) {
  ticker_->stop();
  position_ = std::move(position);
  done_ = std::move(done);
  statusAt_ = nullptr;
  endStatus_ = ended;
  if (done_(0)) {
    setRaw(position_(0));
    setStatus(ended);
    return;
  }
  setStatus(running);
  ticker_->start();
}

void AnimationController::tick(double elapsedMs) {
  const bool finished = done_(elapsedMs);
  if (statusAt_) setStatus(statusAt_(elapsedMs));
  if (finished) {
    // The ticker stops before the final signals and the status goes last, so a statusChanged
    // listener sees the final value and can start another run that this tick no longer touches.
    ticker_->stop();
    setRaw(position_(elapsedMs));
    setStatus(endStatus_);
    return;
  }
  setRaw(position_(elapsedMs));
}

double curvedValue(const AnimationController& controller, const Curve& curve, const Curve* reverseCurve) {
  const bool reversing = controller.status() == AnimationController::Status::reverse;
  // A null reverseCurve means one curve for both directions.
  return (reversing && reverseCurve ? *reverseCurve : curve).transform(controller.value());
}
