/*
 * Turns an on/off state into an eased value between 0 and 1 by running an animation controller
 * forward or back; followers hear changed() and then read value().
 */
#include "account_widgets/payment_parts_highlight.h"

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/theme/metrics.h"

AccelHighlight::AccelHighlight(QObject* parent)
    : QObject(parent), controller_(new AnimationController(this, metrics::kColorChange)) {
  connect(controller_, &AnimationController::valueChanged, this, &AccelHighlight::changed);
}

void AccelHighlight::setOn(bool on, bool animate) {
  // A repeated call is dropped, except a jump during a run: setOn(true, false) halfway to 1 must
  // still go there at once.
  if (on == on_ && (animate || !controller_->isAnimating())) return;
  on_ = on;
  if (!animate) {
    controller_->setValue(on ? 1 : 0);
    // Gives followers a notice for the jump whether or not the controller reports the new value
    // itself.
    Q_EMIT changed();
  } else if (on) {
    controller_->forward();
  } else {
    controller_->reverse();
  }
}

double AccelHighlight::value() const { return Curves::fastOutSlowIn.transform(controller_->value()); }
bool AccelHighlight::isAnimating() const { return controller_->isAnimating(); }
