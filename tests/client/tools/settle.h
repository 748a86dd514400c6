#pragma once

// Steps the frame clock by hand and lets queued events run until `done`
// holds: routes open and close on the frame clock, never on wall-clock time.

#include <QCoreApplication>
#include <QWidget>
#include <functional>

#include "widgets/motion/frame_clock.h"

inline bool settle(const std::function<bool()>& done) {
  frameClock().setManual(true);
  constexpr int kSteps = 400;
  for (int i = 0; i < kSteps; ++i) {
    if (done()) return true;
    frameClock().pump(50);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// The newest dialog (closed ones may linger until they are deleted).
template <class Dialog>
Dialog* topDialog(QWidget* root) {
  const auto dialogs = root->findChildren<Dialog*>();
  return dialogs.isEmpty() ? nullptr : dialogs.last();
}
