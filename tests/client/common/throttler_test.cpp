/*
 * Checks a throttler that keeps one window per tag: an accepted call blocks its tag, and further
 * calls are refused until the window ends or is cancelled. The function runs at the end of the
 * window, or at once when fire is set. Most tests drive a manual clock, so times are exact and
 * nothing sleeps; the last one uses the shared throttler on the real event loop.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "common/one_shot_timers.h"
#include "common/throttler.h"

namespace {

using namespace std::chrono_literals;

class ThrottlerTest : public ::testing::Test {
 protected:
  // Declared before throttler_, which is built on it and is destroyed first.
  ManualTimers clock_;
  Throttler throttler_{clock_};
  std::vector<std::pair<int, std::chrono::milliseconds>> runs_;  // (call, time)

  std::function<void()> record(int call) {
    return [this, call] { runs_.emplace_back(call, clock_.now()); };
  }
};

TEST_F(ThrottlerTest, FirstCallRunsAtTheEndOfTheWindowOthersAreRefused) {
  // The return value tells whether the call was refused: false means accepted, true means the tag
  // was blocked.
  EXPECT_FALSE(throttler_.call(FunctionTag::logs, record(1), {.duration = 300ms}));
  clock_.advance(100ms);
  EXPECT_TRUE(throttler_.call(FunctionTag::logs, record(2), {.duration = 300ms}));
  clock_.advance(150ms);
  EXPECT_TRUE(throttler_.call(FunctionTag::logs, record(3), {.duration = 300ms}));
  EXPECT_TRUE(runs_.empty());
  clock_.advance(50ms);
  const decltype(runs_) expected{{1, 300ms}};
  EXPECT_EQ(runs_, expected);
  // The window is over: the next call opens a new one.
  EXPECT_FALSE(throttler_.isBlocked(FunctionTag::logs));
  EXPECT_FALSE(throttler_.call(FunctionTag::logs, record(4), {.duration = 300ms}));
  clock_.advance(1s);
  // The second window opened at 300ms and ends at 600ms. The run is recorded at that time although
  // the clock moves on to 1300ms in one step.
  EXPECT_EQ(runs_.back(), std::make_pair(4, 600ms));
}

TEST_F(ThrottlerTest, FireRunsAtOnceAndNotAgainAtTheEnd) {
  EXPECT_FALSE(throttler_.call(FunctionTag::requests, record(1), {.fire = true}));
  const decltype(runs_) expected{{1, 0ms}};
  EXPECT_EQ(runs_, expected);
  EXPECT_TRUE(throttler_.call(FunctionTag::requests, record(2), {.fire = true}));
  clock_.advance(600ms);
  EXPECT_EQ(runs_, expected);
  EXPECT_FALSE(throttler_.isBlocked(FunctionTag::requests));
}

TEST_F(ThrottlerTest, TheTagStaysBlockedWhileItsFunctionRuns) {
  // Stays empty if the function never runs, which a plain bool could not tell from an accepted
  // call.
  std::optional<bool> refusedInside;
  throttler_.call(FunctionTag::logs, [&] { refusedInside = throttler_.call(FunctionTag::logs, record(2)); });
  clock_.advance(600ms);
  EXPECT_EQ(refusedInside, true);
  EXPECT_TRUE(runs_.empty());
  EXPECT_FALSE(throttler_.isBlocked(FunctionTag::logs));

  refusedInside.reset();
  throttler_.call(FunctionTag::requests, [&] { refusedInside = throttler_.call(FunctionTag::requests, record(3)); },
                  {.fire = true});
  EXPECT_EQ(refusedInside, true);
}

TEST_F(ThrottlerTest, CancelDropsThePendingRunAndTheNextCallIsAccepted) {
  throttler_.call(FunctionTag::renderPause, record(1), {.duration = 5s});
  clock_.advance(1s);
  throttler_.cancel(FunctionTag::renderPause);
  EXPECT_FALSE(throttler_.isBlocked(FunctionTag::renderPause));
  EXPECT_FALSE(throttler_.call(FunctionTag::renderPause, record(2), {.duration = 5s}));
  clock_.advance(10s);
  // The cancelled run was due at 5s; the new window opens at 1s, so its run comes at 6s.
  const decltype(runs_) expected{{2, 6s}};
  EXPECT_EQ(runs_, expected);
}

TEST_F(ThrottlerTest, AWindowOpenedByTheFunctionItselfSurvivesTheOldWindowsEnd) {
  // The first window ends at 600ms and its function opens another for the same tag. Ending the old
  // window must not release the new block, whose run is due at 600 + 5000 = 5600ms.
  throttler_.call(FunctionTag::renderPause, [&] {
    throttler_.cancel(FunctionTag::renderPause);
    throttler_.call(FunctionTag::renderPause, record(2), {.duration = 5s});
  });
  clock_.advance(600ms);
  EXPECT_TRUE(throttler_.isBlocked(FunctionTag::renderPause));
  clock_.advance(5s);
  const decltype(runs_) expected{{2, 5600ms}};
  EXPECT_EQ(runs_, expected);
}

TEST_F(ThrottlerTest, TagsAreIndependent) {
  EXPECT_FALSE(throttler_.call(FunctionTag::logs, record(1)));
  EXPECT_FALSE(throttler_.call(FunctionTag::requests, record(2)));
  clock_.advance(600ms);
  EXPECT_EQ(runs_.size(), 2u);
}

TEST(ThrottlerEventLoopTest, RunsOnTheEventLoop) {
  int runs = 0;
  EXPECT_FALSE(throttler().call(FunctionTag::requests, [&] { ++runs; }, {.duration = 20ms}));
  EXPECT_TRUE(throttler().call(FunctionTag::requests, [&] { runs += 10; }, {.duration = 20ms}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000))
      << "runs: " << runs << ", awaited " << 1;
  // The tag is still blocked while its function runs, so this waits for the release too; the
  // throttler is shared and a later user of the tag would be refused.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !throttler().isBlocked(FunctionTag::requests); }, 5000))
      << "!throttler().isBlocked(FunctionTag::requests)";
}

}  // namespace
