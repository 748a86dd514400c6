#pragma once

// A navigator window for screen tests: 900 × 700, shown, on the stepped frame
// clock, and the step that lets what the screens queued run. A fixture takes it
// beside its test base:
//
//   class Looks : public ::testing::Test, protected NavigatorWindow {
//     void SetUp() override { openWindow(); }
//     void TearDown() override { closeWindow(); }
//   };

#include <QCoreApplication>
#include <QEvent>
#include <memory>

#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

class NavigatorWindow {
 protected:
  void openWindow() {
    frameClock().setManual(true);
    navigator = std::make_unique<Navigator>();
    navigator->resize(900, 700);
    navigator->show();
  }

  // Closes the window and lets what it leaves be deleted.
  void closeWindow() {
    navigator.reset();
    settle();
  }

  // Runs posted events and deferred deletions, then steps the clock by `ms`.
  static void settle(double ms = 600) {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frameClock().pump(ms);
    QCoreApplication::processEvents();
  }

  std::unique_ptr<Navigator> navigator;
};
