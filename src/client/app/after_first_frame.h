#pragma once

// Work that waits for a window's first frame: the start-up's loads and
// services come once the user sees the window, not before.
//
//   new AfterFirstFrame(window, std::chrono::seconds(1), [] { ... });

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "common/one_shot_timers.h"

class QWidget;
class QWindow;

// Runs `run` once, soon after the first frame of `window`, or after `latest`
// when the window has not been painted by then (it stays hidden, or the
// platform never exposes it). Lives no longer than the window.
//
// The frame is painted while the window's surface handles its first expose;
// the window itself may paint nothing (its parts cover it), so `run` is
// posted from there and comes once the frame is out.
class AfterFirstFrame final : public QObject {
 public:
  AfterFirstFrame(QWidget* window, std::chrono::milliseconds latest, std::function<void()> run);

  // The timers of the `latest` fallback (default: the event loop's). Tests
  // pass a manual clock, so that only the frame itself runs the work unless
  // they move the clock; null puts the default back.
  static void setFallbackTimers(OneShotTimers* timers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchSurface();
  void fire();

  QWidget* window_;
  QPointer<QWindow> surface_;
  std::function<void()> run_;
  std::unique_ptr<PendingTimer> fallback_;
};
