/*
 * Switches the target's painting off while it is out of view and back on when it returns. pause
 * only schedules enterPause through the throttler, which checks the view again when the wait ends;
 * resume undoes both the wait and the pause, and Watch calls it from the target's own events.
 */
#include "common/render.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

#include "common/print.h"
#include "common/throttler.h"

// Watches the target for the moment it comes into view.
class Render::Watch final : public QObject {
 public:
  explicit Watch(Render& owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == owner_.target_ && owner_.paused_) {
      const auto type = event->type();
      // A state change also comes from maximising, so the old state must have been minimised and
      // the new one not.
      const bool restored = type == QEvent::WindowStateChange &&
                            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
                            !owner_.target_->isMinimized();
      if ((type == QEvent::Show || restored) && Render::inView(*owner_.target_)) owner_.resume();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  Render& owner_;
};

Render& render() {
  static Render instance;
  return instance;
}

Render::Render() : watch_(std::make_unique<Watch>(*this)) {}

Render::~Render() = default;

bool Render::inView(const QWidget& window) { return window.isVisible() && !window.isMinimized(); }

void Render::setTarget(QWidget* widget) {
  if (target_) target_->removeEventFilter(watch_.get());
  target_ = widget;
  if (widget) widget->installEventFilter(watch_.get());
}

void Render::pause() {
  throttler().call(FunctionTag::renderPause, [this] { enterPause(); }, ThrottleOptions{.duration = kPauseDelay});
}

void Render::enterPause() {
  if (paused_) return;
  // The pause saves painting nobody sees; a window in view draws every change.
  if (target_ && inView(*target_)) return;
  paused_ = true;
  if (target_) {
    // Kept so that resume does not turn on updates that were already off before the pause.
    savedUpdatesEnabled_ = target_->updatesEnabled();
    target_->setUpdatesEnabled(false);
  }
  commonPrint().log(QStringLiteral("pause"));
}

void Render::resume() {
  throttler().cancel(FunctionTag::renderPause);
  if (!paused_) return;
  paused_ = false;
  if (target_) {
    target_->setUpdatesEnabled(savedUpdatesEnabled_);
    // Changes made during the pause were not drawn, so a full repaint is requested.
    target_->update();
  }
  commonPrint().log(QStringLiteral("resume"));
}

void Render::active() {
  // Resuming first drops any pending pause, so the new one waits its full time; the other order
  // would cancel it.
  resume();
  pause();
}
