/*
 * Puts an 800 by 600 navigator on screen for a test and steps the frame clock by hand, so
 * animations move only when a test pumps them. A test sets a root page, clicks, settles, then
 * looks up widgets in the top route. keep() and keepAny() await a task and store what it gave in a
 * shared Outcome, which the test reads afterwards.
 */
#pragma once

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

// A shown navigator with a root page, on the stepped clock.
class PartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    navigator = std::make_unique<Navigator>();
    navigator->resize(800, 600);
    navigator->show();
  }
  // The navigator goes first, so that deletions it defers still run within this test.
  void TearDown() override {
    navigator.reset();
    settle();
  }

  void setRoot(QWidget* page) {
    navigator->setRoot(page);
    settle();
  }

  static void flush() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Flushing before the pump lets queued events start their animations; flushing after it delivers
  // what the animations' end posted.
  static void settle(double ms = 600) {
    flush();
    frameClock().pump(ms);
    flush();
  }

  // The first widget of type W inside the top route.
  template <class W>
  W* top() const {
    Route* route = navigator->topRoute();
    return route && route->frame() ? route->frame()->findChild<W*>() : nullptr;
  }

  static void click(QWidget* widget, QPoint at = {-1, -1}) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  }

  std::unique_ptr<Navigator> navigator;
};

// Keeps what a task gave back.
template <class T>
struct Outcome {
  bool finished = false;
  std::optional<T> value;
};

template <class T>
QCoro::Task<> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<Outcome<T>> out) {
  out->value = co_await std::move(task);
  out->finished = true;
}

// `finished` is set last: once it is true, `value` holds the converted result.
template <class T>
QCoro::Task<> keepAny(QCoro::Task<std::any> task, std::shared_ptr<Outcome<T>> out) {
  const std::any value = co_await std::move(task);
  out->value = resultAs<T>(value);
  out->finished = true;
}
