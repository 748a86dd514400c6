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
    throttler().useTimers(clock_);
    debouncer().useTimers(clock_);
    target_ = std::make_unique<QWidget>();
    render().setTarget(target_.get());
    render().resume();
    WindowManager::Hooks hooks;
    hooks.backOrExit = [this] { calls_ << "backOrExit"; };
    hooks.exit = [this] { calls_ << "exit"; };
    hooks.savePreferencesDebounce = [this] { calls_ << "save"; };
    hooks.updateAutoLaunch = [this](bool on) { calls_ << QStringLiteral("autoLaunch %1").arg(on); };
    manager_ = std::make_unique<WindowManager>(target_.get(), hooks);
  }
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
    ASSERT_EQ(target_->windowState(), from);
    target_->setWindowState(to);
  }
  void activate() {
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
  stateChange(Qt::WindowMinimized, Qt::WindowNoState);
  clock_.advance(milliseconds(10000));
  EXPECT_FALSE(render().isPaused()) << "restored within 5 s";

  stateChange(Qt::WindowNoState, Qt::WindowMinimized);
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

  render().pause();
  clock_.advance(milliseconds(5000));
  ASSERT_TRUE(render().isPaused());
  QHoverEvent hover(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
  QCoreApplication::sendEvent(target_.get(), &hover);
  EXPECT_FALSE(render().isPaused());

  render().pause();
  clock_.advance(milliseconds(5000));
  lifecycle.onStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(render().isPaused());
  lifecycle.onStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(render().isPaused());
  EXPECT_EQ(checks, 0) << "the check waits for the next frame";
  QCoreApplication::processEvents();
  EXPECT_EQ(checks, 1);
}

}  // namespace
