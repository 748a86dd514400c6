/*
 * Checks the loop that runs update tasks once a second between a start and a stop. The calls to
 * the kernel's listener are replaced by coroutines that count and return kernelAnswers, and the
 * tasks count their passes. Time between passes comes from clock_, while a pass held at the gate
 * goes on only when openGate completes it and runs the event loop.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

#include "common/completer.h"
#include "providers/state_fixture.h"
#include "state/global_state.h"

namespace {

using namespace std::chrono_literals;

class UpdateLoop : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    globalState().useListenerCalls(
        [this]() -> QCoro::Task<bool> {
          ++listenerStarts;
          co_return kernelAnswers;
        },
        [this]() -> QCoro::Task<bool> {
          ++listenerStops;
          co_return kernelAnswers;
        });
  }

  GlobalState::UpdateTask counting() {
    return [this]() -> QCoro::Task<void> {
      ++passes;
      co_return;
    };
  }
  // A task that waits until the test lets it finish.
  GlobalState::UpdateTask waiting() {
    return [this]() -> QCoro::Task<void> {
      ++passes;
      co_await gate.future();
    };
  }
  void openGate() {
    gate.complete(true);
    // A fresh gate makes the next pass wait again; it is in place before the event loop resumes
    // the old one.
    gate = Completer<bool>();
    QCoreApplication::processEvents();
  }

  int passes = 0;
  int listenerStarts = 0;
  int listenerStops = 0;
  bool kernelAnswers = true;
  Completer<bool> gate;
};

TEST_F(UpdateLoop, RunsOncePerSecondAndAStartWhileRunningKeepsTheFirstTime) {
  globalState().handleStart(std::vector{counting()});
  EXPECT_EQ(passes, 1);
  const auto started = globalState().proxyStartedAt;
  ASSERT_TRUE(started);
  clock_.advance(500ms);
  // A second start calls the listener again but adds no loop and does not shift the beat: the next
  // pass still comes 1 s after the first.
  globalState().handleStart();
  EXPECT_EQ(globalState().proxyStartedAt, started);
  EXPECT_EQ(listenerStarts, 2);
  EXPECT_EQ(clock_.pendingCount(), 1U) << "no second loop";
  clock_.advance(500ms);
  EXPECT_EQ(passes, 2);
  clock_.advance(3s);
  EXPECT_EQ(passes, 5);
}

TEST_F(UpdateLoop, WithoutTasksOnlyTheListenerStarts) {
  globalState().handleStart(std::vector<GlobalState::UpdateTask>{});
  EXPECT_EQ(listenerStarts, 1);
  EXPECT_FALSE(globalState().updateLoopArmed());
  EXPECT_TRUE(globalState().isStart());
}

TEST_F(UpdateLoop, AFailingTaskIsLoggedAndTheLoopGoesOn) {
  GlobalState::UpdateTask failing = []() -> QCoro::Task<void> {
    throw std::runtime_error("traffic request failed");
    // Makes this a coroutine, so the exception is kept in the task and appears when the loop
    // awaits it.
    co_return;
  };
  globalState().handleStart(std::vector{failing, counting()});
  EXPECT_EQ(passes, 1) << "the task after the failing one runs";
  clock_.advance(2s);
  EXPECT_EQ(passes, 3);
}

// A stop that arrives while a pass waits for the kernel leaves no further pass.
TEST_F(UpdateLoop, AStopDuringAPassEndsTheLoop) {
  globalState().handleStart(std::vector{waiting()});
  EXPECT_EQ(passes, 1);
  globalState().handleStop();
  EXPECT_FALSE(globalState().proxyStartedAt);
  // The held pass finishes only now, after the stop, and must not set the timer again.
  openGate();
  EXPECT_FALSE(globalState().updateLoopArmed());
  clock_.advance(5s);
  EXPECT_EQ(passes, 1);
}

// Stopped and started again while one pass waits: one loop continues.
TEST_F(UpdateLoop, ARestartDuringAPassKeepsOneLoop) {
  globalState().handleStart(std::vector{waiting()});
  globalState().handleStop();
  // Started without a task list, so the loop goes on with the tasks it already has.
  globalState().handleStart();
  EXPECT_EQ(passes, 1) << "no pass overlaps the running one";
  openGate();
  EXPECT_TRUE(globalState().updateLoopArmed());
  clock_.advance(1s);
  EXPECT_EQ(passes, 2);
  openGate();
  EXPECT_EQ(clock_.pendingCount(), 1U);
  globalState().stopUpdateTasks();
}

TEST_F(UpdateLoop, StopWorksWhenTheKernelDoesNotAnswer) {
  kernelAnswers = false;
  // Stopping a loop that was not started must do no harm.
  globalState().stopUpdateTasks();
  globalState().handleStart(std::vector{counting()});
  globalState().handleStop();
  EXPECT_EQ(listenerStops, 1);
  // The start time is cleared even though the kernel's answer was false.
  EXPECT_FALSE(globalState().proxyStartedAt);
  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().updateLoopArmed());
}

TEST_F(UpdateLoop, StartTimeInTheFutureIsNotStarted) {
  EXPECT_FALSE(globalState().isStart());
  // One second ahead of now. Once the clock has moved 1 s the two are equal, and equal already
  // counts as started.
  globalState().proxyStartedAt = globalState().now().addMicroseconds(1'000'000);
  EXPECT_FALSE(globalState().isStart());
  clock_.advance(1s);
  EXPECT_TRUE(globalState().isStart());
}

}  // namespace
