/*
 * Checks where a saved window is placed, when rendering pauses, and how the main window starts,
 * hides and ends. Placement is tested as a plain rule over saved bounds and display rectangles.
 * The pause tests give the throttler a manual clock, so time passes only through advance. The
 * window tests attach a local widget to the shared window() and collect exit codes instead of
 * ending the process. Since render(), throttler() and window() are shared by the tests, timers,
 * handler and target have to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include "await_task.h"
#include "common/one_shot_timers.h"
#include "common/print.h"
#include "common/render.h"
#include "common/system.h"
#include "common/throttler.h"
#include "common/window.h"
#include "platform/registry.h"
#include "system/temp_home.h"

namespace {

using namespace std::chrono_literals;
using Kind = WindowPlacement::Kind;

// Takes left before top, while WindowProps is filled with top before left; swapping the two in
// either place mirrors every position in the table.
WindowProps props(double width, double height, std::optional<double> left, std::optional<double> top) {
  return WindowProps{width, height, top, left};
}

TEST(WindowPlacementRule, Table) {
  // Side by side: the second display covers x from 1920 up to 3200 and y from 0 up to 1024.
  const QList<QRectF> displays{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};
  struct Case {
    const char* name;
    WindowProps saved;
    WindowPlacement expected;
  };
  // A position is kept when the top-left or the bottom-right corner lies on a display. For 800 by
  // 600 at -300,-200 the bottom-right is 500,400, on the first display, so the window stays there.
  // At 3200,100 the top-left is just past the second display and the bottom-right is further out,
  // so the system chooses.
  const Case cases[] = {
      {"no position: centred", props(800, 600, std::nullopt, std::nullopt), {Kind::centre, {}}},
      {"0,0 is centred even with a saved size", props(800, 600, 0.0, 0.0), {Kind::centre, {}}},
      {"on the first display", props(800, 600, 100.0, 50.0), {Kind::moveTo, {100, 50}}},
      {"top-left on the second display", props(800, 600, 2000.0, 10.0), {Kind::moveTo, {2000, 10}}},
      {"top-left off every display, bottom-right on one", props(800, 600, -300.0, -200.0), {Kind::moveTo, {-300, -200}}},
      {"entirely off every display", props(800, 600, 5000.0, 5000.0), {Kind::systemDefault, {}}},
      // Left and top edges count as inside, right and bottom edges as outside.
      {"top-left on the second display's left edge", props(10, 10, 1920.0, 1000.0), {Kind::moveTo, {1920, 1000}}},
      {"only touching the right edge", props(10, 10, 3200.0, 100.0), {Kind::systemDefault, {}}},
      {"bottom-right on the first display's top-left corner", props(100, 100, -100.0, -100.0),
       {Kind::moveTo, {-100, -100}}},
      {"bottom-right just outside", props(10, 10, 3200.0, 1024.0), {Kind::systemDefault, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Window::placement(c.saved, displays), c.expected) << c.name;
  // The display's own origin counts: 1920 + (1280 - 800) / 2 = 2160 and 0 + (1024 - 600) / 2 =
  // 212.
  EXPECT_EQ(Window::centred(QSize(800, 600), QRect(1920, 0, 1280, 1024)), QPoint(2160, 212));
}

// Drives the render pause with a manual clock.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    throttler().useTimers(clock_);
  }
  void TearDown() override {
    // Resume comes first, while the manual clock is still in use, so neither a paused state nor a
    // waiting pause is carried into the next test. The clock ends with the fixture, hence the
    // return to the event loop's timers.
    render().resume();
    throttler().useTimers(eventLoopTimers());
  }
  ManualTimers clock_;
};

TEST_F(RenderTest, HidingAndShowingWithinFiveSecondsNeverPauses) {
  render().pause();
  clock_.advance(4s);
  render().resume();
  // Goes to 14 s in total, well past the 5 s mark of the pause, to show that resume cancelled it
  // and did not just delay it.
  clock_.advance(10s);
  EXPECT_FALSE(render().isPaused());
}

TEST_F(RenderTest, TwoHidesThreeSecondsApartPauseFiveSecondsAfterTheFirst) {
  QWidget target;
  render().setTarget(&target);
  render().pause();
  clock_.advance(3s);
  // The second pause must not restart the wait: 3000 + 1999 = 4999 ms is still rendering, and one
  // more millisecond pauses. A restarted wait would last until 8 s.
  render().pause();
  clock_.advance(1999ms);
  EXPECT_FALSE(render().isPaused());
  clock_.advance(1ms);
  EXPECT_TRUE(render().isPaused());
  EXPECT_FALSE(target.updatesEnabled());
  render().resume();
  EXPECT_TRUE(target.updatesEnabled());
  // active: renders now and pauses again 5 s later.
  render().active();
  EXPECT_FALSE(render().isPaused());
  clock_.advance(5s);
  EXPECT_TRUE(render().isPaused());
  render().resume();
  // The target is a local widget and render() outlives it, so it is let go before it is destroyed.
  render().setTarget(nullptr);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window().setExitHandler([this](int code) { exits_.push_back(code); });
  }
  void TearDown() override {
    window().attach(nullptr);
    // The handler captures this fixture, so it must be replaced before the fixture goes away.
    window().setExitHandler({});
  }
  std::vector<int> exits_;
};

TEST_F(WindowTest, InitTakesTheLockRegistersTheSchemesAndSetsTheWindowUp) {
  QWidget main;
  // Maximised beforehand, so that the state check below proves init clears it.
  main.setWindowState(Qt::WindowMaximized);
  window().attach(&main);
  awaitTask(window().init(props(0, 0, std::nullopt, std::nullopt)));
  EXPECT_TRUE(exits_.empty());
  EXPECT_TRUE(QFile::exists(appPath().lockFilePath()));
  for (const auto* scheme : {"karvo", "karvometa", "norvale"}) {
    // Windows looks under this key for the command that opens an address of the scheme. Only its
    // presence is checked here, not its text.
    EXPECT_TRUE(platform::registry::string(QStringLiteral("Software\\Classes\\") + QString::fromLatin1(scheme) +
                                               QStringLiteral("\\shell\\open\\command"),
                                           QString())
                    .has_value())
        << scheme;
  }
  // No saved size: 1024 by 768, never smaller than 380 by 400, not maximised.
  EXPECT_EQ(main.size(), QSize(1024, 768));
  EXPECT_EQ(main.minimumSize(), QSize(380, 400));
  EXPECT_FALSE(main.windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(main.isVisible());

  // A later attach gets the same set-up.
  QWidget other;
  // This init runs while the first widget is still attached. The second one is attached
  // afterwards, so its 640 by 480 can only come from what window() has kept.
  awaitTask(window().init(props(640, 480, std::nullopt, std::nullopt)));
  window().attach(&other);
  EXPECT_EQ(other.size(), QSize(640, 480));
}

TEST_F(WindowTest, CloseButtonOnlyReportsAndCloseEndsTheProcess) {
  QWidget main;
  window().attach(&main);
  int requests = 0;
  const auto connection = QObject::connect(&window(), &Window::closeRequested, [&] { ++requests; });
  awaitTask(window().show());
  EXPECT_TRUE(main.isVisible());
  // QWidget::close returns false when the close event is ignored: the window stays and the request
  // is only signalled.
  EXPECT_FALSE(main.close());
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(requests, 1);
  // The lambda refers to a local counter and window() lives on, so the connection is ended by
  // hand.
  QObject::disconnect(connection);

  QStringList lines;
  // Set only now, so the list holds just the lines of the two visibility checks below; it is taken
  // out again before the local list goes away.
  commonPrint().setSink([&](const QString& line, LogLevel) { lines << line; });
  EXPECT_TRUE(awaitTask(window().isVisible()));
  awaitTask(system().back());
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(awaitTask(window().isVisible()));
  commonPrint().setSink({});
  EXPECT_EQ(lines, (QStringList{QStringLiteral("[APP] window visible check: true"),
                                QStringLiteral("[APP] window visible check: false")}));
  // Going back has only hidden the window; the exit code 0 arrives with the explicit exit below,
  // and once.
  EXPECT_TRUE(exits_.empty());
  awaitTask(system().exit());
  EXPECT_EQ(exits_, std::vector<int>{0});
  render().resume();
}

}  // namespace
