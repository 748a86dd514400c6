#pragma once

// A value that moves between 0 and 1 on the frame clock.
//
//   auto* c = new AnimationController(this, metrics::kPressEffect);
//   connect(c, &AnimationController::valueChanged, this, [this] { update(); });
//   c->forward();                  // towards 1, from wherever it is
//   c->reverse();                  // back to 0 from the current value
//   c->repeat(true);               // 0 → 1 → 0 → ... until stop()
//   c->animateWith(SpringSimulation({1, 100, 10}));
//   Curves::easeOut.transform(c->value());
//
// forward() and reverse() take the share of the duration that the remaining
// distance needs, so a reversal midway takes half the time.

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

#include "widgets/motion/curves.h"
#include "widgets/motion/spring.h"

class Ticker;

class AnimationController final : public QObject {
  Q_OBJECT
 public:
  enum class Status { dismissed, forward, reverse, completed };
  Q_ENUM(Status)

  explicit AnimationController(QObject* parent, std::chrono::milliseconds duration = {},
                               std::optional<std::chrono::milliseconds> reverseDuration = {});

  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] Status status() const { return status_; }
  [[nodiscard]] bool isAnimating() const;
  [[nodiscard]] bool isCompleted() const { return status_ == Status::completed; }
  [[nodiscard]] bool isDismissed() const { return status_ == Status::dismissed; }

  void setDuration(std::chrono::milliseconds duration) { duration_ = duration; }
  void setReverseDuration(std::optional<std::chrono::milliseconds> d) { reverseDuration_ = d; }

  // Stops any animation and jumps; status follows the value (0 dismissed, 1
  // completed, otherwise the last direction).
  void setValue(double value);

  void forward(std::optional<double> from = {});
  void reverse(std::optional<double> from = {});
  // Towards `target` over `duration` (the controller's share when absent) along `curve`.
  void animateTo(double target, std::optional<std::chrono::milliseconds> duration = {},
                 const Curve& curve = Curves::linear);
  // Between 0 and 1, one leg per duration; with `reverse` back and forth, else
  // jumping back to 0 after each leg. Runs until stop().
  void repeat(bool reverse);
  // Follows the simulation (seconds) until it is done; the duration is ignored.
  void animateWith(const SpringSimulation& simulation);
  void stop();

 Q_SIGNALS:
  void valueChanged(double value);
  void statusChanged(AnimationController::Status status);

 private:
  void run(std::function<double(double)> position, std::function<bool(double)> done, Status running,
           Status ended);
  void tick(double elapsedMs);
  void setStatus(Status status);
  void setRaw(double value);

  std::chrono::milliseconds duration_;
  std::optional<std::chrono::milliseconds> reverseDuration_;
  double value_ = 0;
  Status status_ = Status::dismissed;
  Status lastDirection_ = Status::forward;
  Ticker* ticker_;
  std::function<double(double)> position_;  // milliseconds → value
  std::function<bool(double)> done_;
  std::function<Status(double)> statusAt_;
  Status endStatus_ = Status::completed;
};

// The controller's value through a curve; `reverseCurve` applies while it runs in reverse.
[[nodiscard]] double curvedValue(const AnimationController& controller, const Curve& curve,
                                 const Curve* reverseCurve = nullptr);
