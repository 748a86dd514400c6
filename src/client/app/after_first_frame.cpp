/*
 * Waits for the first expose of a window's surface, then runs one stored function; a timer is the
 * second way in. The widget is filtered until it is shown, because its surface may not exist at
 * construction. Whichever way comes first empties the function, so the later one finds nothing to
 * run.
 */
#include "app/after_first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
OneShotTimers* afterFirstFrameFallbackTimers = nullptr;
}  // namespace

AfterFirstFrame::AfterFirstFrame(QWidget* window, std::chrono::milliseconds latest, std::function<void()> run)
    : QObject(window), window_(window), run_(std::move(run)) {
  // The surface is made when the window is first shown.
  window->installEventFilter(this);
  watchSurface();
  OneShotTimers& timers = afterFirstFrameFallbackTimers ? *afterFirstFrameFallbackTimers : eventLoopTimers();
  fallback_ = timers.start(latest, [this] { fire(); });
}

void AfterFirstFrame::setFallbackTimers(OneShotTimers* timers) { afterFirstFrameFallbackTimers = timers; }

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Show) {
    watchSurface();
  } else if (watched == surface_ && event->type() == QEvent::Expose && surface_->isExposed()) {
    surface_->removeEventFilter(this);
    window_->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] { fire(); });
  }
  return false;
}

void AfterFirstFrame::watchSurface() {
  QWindow* surface = window_->windowHandle();
  if (!surface || surface == surface_) return;
  surface_ = surface;
  surface_->installEventFilter(this);
}

void AfterFirstFrame::fire() {
  if (!run_) return;
  // Moved to a local before the call: the function may delete the window, and this object with it,
  // while it runs.
  const auto run = std::move(run_);
  run_ = nullptr;
  deleteLater();
  run();
}
