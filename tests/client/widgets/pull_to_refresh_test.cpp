/*
 * Drives the scroll view's pull-to-refresh with synthetic wheel and mouse events sent straight to
 * its viewport, then checks the reload count, the pull distance and whether the disc shows. The
 * refresh callback counts itself and suspends on a gate, so a test decides how long a reload lasts
 * by calling finishReload(). Animation time is manual: settling and retracting move on only when a
 * test steps the frame clock.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <coroutine>

#include "widgets/dialog/common_scroll_view.h"
#include "widgets/dialog/pull_to_refresh.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/refresh_metrics.h"

namespace {

// Holds a reload until the test opens it.
struct ReloadGate {
  // Empty while nothing waits. There is one slot, so only one reload may be suspended at a time.
  std::coroutine_handle<> waiting;
  struct Awaiter {
    ReloadGate* gate;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting = handle; }
    void await_resume() {}
  };
  Awaiter wait() { return {this}; }
  void open() {
    // The slot is emptied before the resume, so a reload that waits again while being resumed
    // keeps its new handle, and a second open() does nothing.
    if (auto handle = std::exchange(waiting, {})) handle.resume();
  }
};

// A column 2000 high in a view 200 high; each refresh waits until the test lets it end.
class PullToRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    auto* content = new QWidget();
    content->setFixedSize(100, 2000);
    view = std::make_unique<CommonScrollView>(content);
    pull = view->setOnRefresh([this]() -> QCoro::Task<> {
      ++reloads;
      co_await gate.wait();
    });
    view->resize(120, 200);
    view->show();
    // Delivers the show and resize events first, so the viewport has its size before input reaches
    // it.
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // Lets a suspended reload run to its end while the view and the counters it uses still exist.
    if (pull->refreshing()) finishReload();
  }

  void wheel(int notches) {
    for (int i = 0; i < std::abs(notches); ++i) {
      // One event per notch; 120 is Qt's angle delta for a single wheel step, and a positive one
      // turns towards the top.
      QWheelEvent event(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                        QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view->viewport(), &event);
    }
  }
  void mouse(QEvent::Type type, int y, Qt::MouseButtons buttons) {
    const QPointF at(10, y);
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
  void drag(int distance) {
    // Moves in two steps, so drag(400) goes from y 10 to 210 and then 410, and is released there.
    mouse(QEvent::MouseButtonPress, 10, Qt::LeftButton);
    mouse(QEvent::MouseMove, 10 + distance / 2, Qt::LeftButton);
    mouse(QEvent::MouseMove, 10 + distance, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 10 + distance, Qt::NoButton);
  }
  void finishReload() { gate.open(); }
  static int notchesToTrigger() {
    // Rounds up: if the trigger were 100 and a notch 30, 3.33 would become 4 notches.
    return static_cast<int>(std::ceil(metrics::kPullTrigger / metrics::kPullWheelNotch));
  }

  ReloadGate gate;
  std::unique_ptr<CommonScrollView> view;
  PullToRefresh* pull = nullptr;
  int reloads = 0;
};

TEST_F(PullToRefreshTest, AWheelPullAtTheTopStartsExactlyOneReload) {
  wheel(notchesToTrigger() - 1);
  EXPECT_EQ(reloads, 0);
  EXPECT_GT(pull->pull(), 0);
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);
  // The rest of the same turn, and more of it while the reload runs and right after, start nothing more.
  wheel(3);
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(pull->refreshing());
  wheel(5);
  finishReload();
  EXPECT_FALSE(pull->refreshing());
  // Only half the settle time passes, so the notches that follow still count as the old turn.
  frameClock().advance(static_cast<double>(metrics::kPullWheelSettle.count()) / 2);
  wheel(notchesToTrigger() + 2);
  EXPECT_EQ(reloads, 1);
  // The disc goes back once the wheel rests; a new turn pulls anew.
  frameClock().pump(static_cast<double>((metrics::kPullWheelSettle + metrics::kPullRetract).count()) + 100);
  EXPECT_EQ(pull->pull(), 0);
  EXPECT_FALSE(pull->isVisible());
  wheel(notchesToTrigger());
  EXPECT_EQ(reloads, 2);
}

TEST_F(PullToRefreshTest, ADragReloadsOnlyWhenReleasedPastTheMark) {
  // Turns the trigger into mouse travel: with a factor of 0.5 the mouse must go twice as far as
  // the pull. The extra 20 in the later drags covers the fraction cut off here.
  const int mark = static_cast<int>(metrics::kPullTrigger / metrics::kPullDragFactor);
  drag(mark / 2);
  EXPECT_EQ(reloads, 0);
  frameClock().pump(static_cast<double>(metrics::kPullRetract.count()) + 100);
  EXPECT_EQ(pull->pull(), 0);

  drag(mark + 20);
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(pull->isVisible());
  // A drag while the reload runs does nothing.
  drag(mark + 20);
  EXPECT_EQ(reloads, 1);
  finishReload();
  frameClock().pump(static_cast<double>(metrics::kPullRetract.count()) + 100);
  EXPECT_FALSE(pull->isVisible());
}

TEST_F(PullToRefreshTest, AwayFromTheTopTheWheelAndDragScrollAsUsual) {
  view->verticalScrollBar()->setValue(500);
  // As many notches as would reload at the top, plus one; here they just move the bar.
  wheel(notchesToTrigger() + 1);
  EXPECT_LT(view->verticalScrollBar()->value(), 500);
  drag(400);
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(pull->pull(), 0);
}

}  // namespace
