#include "common/render.h"

#include "common/print.h"
#include "common/throttler.h"

Render& render() {
  static Render instance;
  return instance;
}

void Render::pause() {
  throttler().call(FunctionTag::renderPause, [this] { enterPause(); }, ThrottleOptions{.duration = kPauseDelay});
}

void Render::enterPause() {
  if (paused_) return;
  paused_ = true;
  if (target_) {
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
    target_->update();
  }
  commonPrint().log(QStringLiteral("resume"));
}

void Render::active() {
  resume();
  pause();
}
