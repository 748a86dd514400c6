#pragma once

// The chosen-plan look of the plan shop. One AccelHighlight holds how chosen a
// card is (0 plain, 1 chosen); a change moves it on the frame clock over the
// theme's colour-change time along the standard easing, and the parts that
// follow it paint from it: the card (AccelCard) and its icon badge (AccelBadge)
// and subscribe button (the account button's plan look) go from the light
// ground to ink, and the card's shadow deepens.
//
//   auto* highlight = new AccelHighlight(this);
//   card->setHighlight(highlight);
//   badge->setHighlight(highlight);
//   subscribe->setHighlight(highlight);
//   highlight->setOn(true);                                   // animates

#include <QObject>

class AnimationController;

class AccelHighlight final : public QObject {
  Q_OBJECT
 public:
  explicit AccelHighlight(QObject* parent);
  // Moves towards chosen (1) or plain (0); without `animate` it jumps there.
  void setOn(bool on, bool animate = true);
  [[nodiscard]] bool on() const { return on_; }
  // The eased share of the way to chosen, read while painting.
  [[nodiscard]] double value() const;
  [[nodiscard]] bool isAnimating() const;

 Q_SIGNALS:
  void changed();

 private:
  AnimationController* controller_;
  bool on_ = false;
};
