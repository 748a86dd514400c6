/*
 * Drives a QWidget through state changes, activation, hover and tray picks, and checks when
 * painting stops and comes back. The fixture puts the shared throttler and debouncer on clock_, so
 * their delays pass only when a test advances it, and records the window manager's hooks as
 * strings in calls_. Exposure, focus and queued work still need Qt's own event loop. A second
 * fixture builds on the first with a label and a tray, so that a test can ask whether a change is
 * really drawn.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWindowStateChangeEvent>

#include "common/debouncer.h"
#include "common/render.h"
#include "common/throttler.h"
#include "manager/window_manager.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "window_ext/window_ext_manager.h"

namespace {

using std::chrono::milliseconds;

class WindowEventsTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // Both are switched to clock_ before the window manager exists, so nothing it schedules
    // through them lands on the event loop's timers.
    throttler().useTimers(clock_);
    debouncer().useTimers(clock_);
    target_ = std::make_unique<QWidget>();
    render().setTarget(target_.get());
    // render() is shared between tests, so a pause left by an earlier one is lifted here.
    render().resume();
    WindowManager::Hooks hooks;
    hooks.backOrExit = [this] { calls_ << "backOrExit"; };
    hooks.exit = [this] { calls_ << "exit"; };
    hooks.savePreferencesDebounce = [this] { calls_ << "save"; };
    hooks.updateAutoLaunch = [this](bool on) { calls_ << QStringLiteral("autoLaunch %1").arg(on); };
    manager_ = std::make_unique<WindowManager>(target_.get(), hooks);
  }
  // Order matters: the manager goes before the window it holds by raw pointer, painting resumes
  // while the target is still set, and the target is cleared before the widget is destroyed. The
  // shared throttler and debouncer then get the event loop's timers back, so neither stays on this
  // test's clock_.
  void TearDown() override {
    manager_.reset();
    render().resume();
    render().setTarget(nullptr);
    target_.reset();
    throttler().useTimers(eventLoopTimers());
    debouncer().useTimers(eventLoopTimers());
    StateTest::TearDown();
  }
  // Sends the state-change event with the old state, as the window system does.
  void stateChange(Qt::WindowStates from, Qt::WindowStates to) {
    // Qt ignores a call that sets the state the window already has, so a wrong starting state
    // would make the step test nothing. A failed assertion leaves only this helper; the test
    // itself goes on.
    ASSERT_EQ(target_->windowState(), from);
    target_->setWindowState(to);
  }
  void activate() {
    // The event is delivered directly and handled before sendEvent returns, so no real focus
    // change is needed.
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(target_.get(), &event);
  }

  std::unique_ptr<QWidget> target_;
  std::unique_ptr<WindowManager> manager_;
  QStringList calls_;
};

TEST_F(WindowEventsTest, MinimisingStopsPaintingFiveSecondsLaterUnlessRestoredFirst) {
  stateChange(Qt::WindowNoState, Qt::WindowMinimized);
  EXPECT_EQ(calls_, QStringList{"save"});
  clock_.advance(milliseconds(4000));
  // The restore comes 1 s before the pause is due. The 10 s that follow show that the pause was
  // dropped, not just put off.
  stateChange(Qt::WindowMinimized, Qt::WindowNoState);
  clock_.advance(milliseconds(10000));
  EXPECT_FALSE(render().isPaused()) << "restored within 5 s";

  stateChange(Qt::WindowNoState, Qt::WindowMinimized);
  // A new minimise starts a full delay again: at 4999 ms the window still paints, at 5000 ms it
  // does not.
  clock_.advance(milliseconds(4999));
  EXPECT_FALSE(render().isPaused());
  clock_.advance(milliseconds(1));
  EXPECT_TRUE(render().isPaused());
  EXPECT_FALSE(target_->updatesEnabled());
  activate();
  EXPECT_FALSE(render().isPaused());
  EXPECT_TRUE(target_->updatesEnabled());
}

TEST_F(WindowEventsTest, TerminationRequestRunsTheExitOnce) {
  windowExtManager().dispatch(QStringLiteral("shouldTerminate"));
  windowExtManager().dispatch(QStringLiteral("taskbarCreated"));
  // Comparing the whole list also shows that the second message called none of the recorded hooks.
  EXPECT_EQ(calls_, QStringList{"exit"});
}

TEST_F(WindowEventsTest, StartWithSystemFollowsTheSettingDebounced) {
  auto toggle = [] {
    appSettingProvider().update([](AppSettingProps p) {
      p.autoLaunch = !p.autoLaunch;
      return p;
    });
  };
  const bool initial = appSettingProvider().get().autoLaunch;
  toggle();
  clock_.advance(milliseconds(300));
  // These toggles fall inside the wait begun by the first one. Three toggles give !initial,
  // initial, !initial, and only the last value is reported, in one call.
  toggle();
  toggle();
  clock_.advance(milliseconds(600));
  EXPECT_EQ(calls_, QStringList{QStringLiteral("autoLaunch %1").arg(!initial)});
}

}  // namespace

#include <QHoverEvent>

#include "manager/lifecycle_manager.h"

namespace {

TEST_F(WindowEventsTest, ForegroundAndPointerBringPaintingBack) {
  int checks = 0;
  LifecycleManager lifecycle(target_.get(), {[&] { ++checks; }});
  EXPECT_EQ(LifecycleManager::lifecycleName(Qt::ApplicationActive), QStringLiteral("AppLifecycleState.resumed"));
  EXPECT_EQ(LifecycleManager::lifecycleName(Qt::ApplicationSuspended), QStringLiteral("AppLifecycleState.paused"));

  // The window is not shown in this test, so the pause takes hold once its delay is over.
  render().pause();
  clock_.advance(milliseconds(5000));
  ASSERT_TRUE(render().isPaused());
  QHoverEvent hover(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
  QCoreApplication::sendEvent(target_.get(), &hover);
  EXPECT_FALSE(render().isPaused());

  render().pause();
  clock_.advance(milliseconds(5000));
  // Becoming inactive must not lift the pause; only the active state does.
  lifecycle.onStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(render().isPaused());
  lifecycle.onStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(render().isPaused());
  EXPECT_EQ(checks, 0) << "the check waits for the next frame";
  // The state change only queued the check. One turn of the event loop runs it, without clock_
  // moving.
  QCoreApplication::processEvents();
  EXPECT_EQ(checks, 1);
}

}  // namespace

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "dialog_sight.h"
#include "manager/tray_manager.h"

namespace {

// The window as the client has it: shown at its size, a line on it that
// changes later (as the connection's state does when the kernel is lost).
class WindowInViewTest : public WindowEventsTest {
 protected:
  void SetUp() override {
    WindowEventsTest::SetUp();
    target_->resize(400, 300);
    line_ = new QLabel(QStringLiteral("Connected"), target_.get());
    line_->setGeometry(20, 20, 300, 40);
    TrayActions actions;
    // As the application wires them.
    actions.renderResume = [] { render().resume(); };
    actions.renderActive = [] { render().active(); };
    actions.show = [this] { target_->show(); };
    // Picking a mode changes nothing here, which leaves only its effect on painting to observe.
    actions.changeMode = [](Mode) {};
    tray_ = std::make_unique<SystemTray>(actions);
    (void)tray_->update(TrayState{});
  }
  void TearDown() override {
    // The tray's show action uses target_, so the tray goes before the base class destroys the
    // window.
    tray_.reset();
    other_.reset();
    WindowEventsTest::TearDown();
  }
  void showWindow() {
    // Waiting for exposure runs the real event loop; clock_ stands still, so no pause delay is
    // used up.
    target_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(target_.get()));
  }
  // Picks `item` in the tray's menu, as the user does.
  void pickInTray(const QString& item) {
    // The first action whose text matches exactly is triggered, and its handlers run before this
    // returns. An unknown text fails the test instead of passing silently.
    for (QAction* action : tray_->menu()->actions()) {
      if (action->text() == item) {
        action->trigger();
        return;
      }
    }
    FAIL() << "no tray item " << item.toStdString();
  }
  // Another window takes the focus, as a click into another program does.
  void focusElsewhere() {
    other_ = std::make_unique<QWidget>();
    other_->resize(100, 100);
    other_->show();
    QApplication::setActiveWindow(other_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(other_.get()));
    ASSERT_FALSE(target_->isActiveWindow());
  }
  // Whether a change made now reaches the screen: the window draws.
  [[nodiscard]] bool drawsAChange() {
    // The text is swapped on each call, because setting the same text again would give the label
    // nothing to redraw.
    line_->setText(line_->text() == QStringLiteral("Disconnected") ? QStringLiteral("Connected")
                                                                   : QStringLiteral("Disconnected"));
    return shownAsItIs(line_);
  }

  // Owned by target_ as its parent, so it is deleted with the window.
  QLabel* line_ = nullptr;
  std::unique_ptr<SystemTray> tray_;
  std::unique_ptr<QWidget> other_;
};

// Whoever asks for the pause, a window in view, focused or not, keeps drawing
// past the pause's delay: the pause holds only while the window is out of
// sight. Before, any tray item froze the window in view 5 s later until the
// pointer crossed it.
TEST_F(WindowInViewTest, ATrayActionOrABlurLeavesAWindowInViewDrawing) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"a mode picked in the tray", [this] { pickInTray(QStringLiteral("Direct")); }},
      {"Show picked in the tray", [this] { pickInTray(QStringLiteral("Show")); }},
      {"a mode picked in the tray, another window focused",
       [this] {
         focusElsewhere();
         pickInTray(QStringLiteral("Global"));
       }},
      {"hidden and shown again by a way that does not resume",
       [this] {
         // No clock time passes between the pause, the hide and the show, so the pause falls due
         // with the window back in view.
         render().pause();
         target_->hide();
         target_->show();
       }},
  };
  for (const auto& c : cases) {
    showWindow();
    c.act();
    clock_.advance(Render::kPauseDelay * 2);
    EXPECT_FALSE(render().isPaused()) << c.what;
    EXPECT_TRUE(drawsAChange()) << c.what << ": the window shows a change made after the delay";
    // Resized after the delay: the new area is drawn too.
    target_->resize(target_->size() + QSize(60, 40));
    // In the first case the window grows from 400 to 460 wide and the label from 300 to 420. The
    // label then ends at x = 440, inside the newly added area.
    line_->setGeometry(20, 20, target_->width() - 40, 40);
    EXPECT_TRUE(drawsAChange()) << c.what << ": after a resize";
    // The cases share one window, so a pending pause and the other window are cleared before the
    // next case.
    render().resume();
    other_.reset();
  }
}

// Out of sight, the pause holds after a tray action as after a hide, and the
// window draws again as soon as it comes into view, by whatever way.
TEST_F(WindowInViewTest, AWindowOutOfSightPausesAndDrawsAgainOnceInView) {
  struct Case {
    const char* what;
    std::function<void()> putAway;
    std::function<void()> bringBack;
  };
  const std::vector<Case> cases = {
      {"hidden, then a tray action, then shown from the tray",
       [this] {
         target_->hide();
         pickInTray(QStringLiteral("Direct"));
       },
       [this] { pickInTray(QStringLiteral("Show")); }},
      {"hidden, then shown as a flag change re-shows it",
       [this] {
         render().pause();
         target_->hide();
       },
       [this] { target_->show(); }},
      {"minimised, then a tray action, then restored",
       [this] {
         stateChange(Qt::WindowNoState, Qt::WindowMinimized);
         pickInTray(QStringLiteral("Direct"));
       },
       [this] { stateChange(Qt::WindowMinimized, Qt::WindowNoState); }},
  };
  for (const auto& c : cases) {
    showWindow();
    c.putAway();
    clock_.advance(Render::kPauseDelay);
    EXPECT_TRUE(render().isPaused()) << c.what;
    EXPECT_FALSE(target_->updatesEnabled()) << c.what << ": nothing is painted while out of sight";
    c.bringBack();
    // Checked before any events are processed: bringing the window back must lift the pause by
    // itself.
    EXPECT_FALSE(render().isPaused()) << c.what;
    // Drawing can only be judged on a visible window. This comes after the check above, so it
    // cannot hide a missing resume.
    if (!target_->isVisible()) target_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(target_.get())) << c.what;
    EXPECT_TRUE(drawsAChange()) << c.what;
    render().resume();
  }
}

}  // namespace
