#pragma once

// A navigator window for screen tests: 900 × 700 unless told, shown, on the
// stepped frame clock, and the step that lets what the screens queued run. A fixture takes it
// beside its test base:
//
//   class Looks : public ::testing::Test, protected NavigatorWindow {
//     void SetUp() override { openWindow(); }
//     void TearDown() override { closeWindow(); }
//   };

#include <QCoreApplication>
#include <QEvent>
#include <QSize>
#include <QWidget>
#include <memory>

#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

class NavigatorWindow {
 protected:
  // The window at `size`, with `rootPage` as its root when one is given.
  void openWindow(QSize size = QSize(900, 700), QWidget* rootPage = nullptr) {
    frameClock().setManual(true);
    navigator = std::make_unique<Navigator>();
    navigator->resize(size);
    if (rootPage) navigator->setRoot(rootPage);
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
