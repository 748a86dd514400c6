/*
 * Drives a play/pause button from two sides: taps, and the proxy's run state. A tap flips isStart_
 * at once, starts the animation and asks the controller after a debounce; the run state then
 * confirms that guess or turns it back. Every visible change ends in applyForm, which hands the
 * button its animation value, run time and width. Visibility is separate and follows the
 * initialised state and the presence of a profile.
 */
#include "views/dashboard/start_button.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "cells/cell.h"
#include "common/debouncer.h"
#include "common/detached.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "state/proxy_run_state.h"
#include "views/dashboard/dashboard_cards.h"
#include "widgets/icons/floating_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/notice/toast.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

// The room the run time needs: "00:00:00" in its style, plus the gap.
double timeWidth() {
  // Measured on a fixed sample rather than the current time, so the button's width does not jitter
  // as the digits change.
  return Theme::computeTextSize(QStringLiteral("00:00:00"), theme().style(TextRole::titleMedium).toSoftBold().font)
             .width() +
         screens::kStartTimeGap;
}

}  // namespace

StartButton::StartButton(QWidget* parent)
    : QWidget(parent),
      isStart_(!pressStarts(proxyRunStateProvider().get())),
      button_(new FloatingActionButton(QStringLiteral("play_arrow"))),
      controller_(new AnimationController(this, metrics::kStartButton)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(button_);
  // A notice's Start pressed on the keyboard hands the keyboard on to it.
  markActionTarget(button_, QString::fromLatin1(kProxySwitchTarget));
  // Set before valueChanged is connected: a button built while the proxy runs begins at 1, in its
  // started form, without playing the animation.
  controller_->setValue(isStart_ ? 1 : 0);
  connect(controller_, &AnimationController::valueChanged, this, [this] { applyForm(); });
  connect(button_, &FloatingActionButton::clicked, this, [this] { handleSwitchStart(); });
  cells::watch(this, startButtonSelectorStateProvider(), [this](const StartButtonSelectorState& state) {
    setVisible(state.isInit && state.hasProfile);
  });
  // The proxy's owner decides: a start under way shows as started (a tap
  // stops it), a start that failed turns the button back.
  cells::watch(this, proxyRunStateProvider(), [this](ProxyRunState state) {
    const bool started = !pressStarts(state);
    // After a tap isStart_ already holds the wanted state, so a matching report from the proxy
    // does not run the animation again. A differing one, such as a failed start, reverses it.
    if (started != isStart_) {
      isStart_ = started;
      updateController();
    }
    applyForm();
  });
  cells::watch(this, runTimeProvider(), [this](const std::optional<std::int64_t>&) { applyForm(); });
  onThemeChanged(this, [this] { applyForm(); });
}

// easeOutBack overshoots, so the result can exceed 1 on the way before it settles at 1; do not
// treat it as a plain fraction.
double StartButton::animationValue() const { return Curves::easeOutBack.transform(controller_->value()); }

void StartButton::applyForm() {
  button_->setPlayPause(FloatingActionButton::PlayPause{
      .value = animationValue(),
      .trailing = Utils::getTimeText(runTimeProvider().value()),
      .trailingWidth = timeWidth(),
  });
  // The inner button is resized first, because this widget's own size is then taken from the
  // layout around it.
  button_->adjustSize();
  adjustSize();
}

void StartButton::updateController() {
  QPointer<StartButton> self(this);
  // Waits for the next turn of the event loop and reads isStart_ only then, so several flips
  // within one turn all run towards the last state.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (self->isStart_) {
      self->controller_->forward();
    } else {
      self->controller_->reverse();
    }
  });
}

void StartButton::handleSwitchStart() {
  isStart_ = !isStart_;
  updateController();
  QPointer<StartButton> self(this);
  // Kept for the case where the button is gone when the delay ends. While it exists its current
  // isStart_ is used instead, which the run state may have changed since the tap.
  const bool wanted = isStart_;
  // The latest tap wins; the call needs only the controller, not the button.
  debouncer().call(
      FunctionTag::updateStatus,
      [self, wanted] {
        AppController* c = dashboard::controller();
        if (!c) return;
        runDetached(c->updateStatus(self ? self->isStart_ : wanted), QStringLiteral("Switching the proxy"));
      },
      kUpdateDelay);
}
