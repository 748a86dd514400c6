/*
 * Checks that of several calls under one tag only the last one runs, one window after it was made.
 * The fixture feeds the debouncer a hand-driven clock, so advance() fires the due timers at exact
 * times without real waiting, and runs_ collects which call ran when. A final test repeats the
 * basic case on the real event loop.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "common/debouncer.h"
#include "common/one_shot_timers.h"

namespace {

using namespace std::chrono_literals;

class DebouncerTest : public ::testing::Test {
 protected:
  // Declared before the debouncer, which uses it: members are destroyed in reverse order, so the
  // clock outlives the debouncer and its timers.
  ManualTimers clock_;
  Debouncer debouncer_{clock_};
  std::vector<std::pair<int, std::chrono::milliseconds>> runs_;  // (call, time)

  std::function<void()> record(int call) {
    // The time is read when the function runs, not when it is handed over, so it shows the moment
    // of firing.
    return [this, call] { runs_.emplace_back(call, clock_.now()); };
  }
};

TEST_F(DebouncerTest, OnlyTheLastCallOfAWindowRunsOneWindowAfterIt) {
  debouncer_.call(FunctionTag::updateGroups, record(1));
  clock_.advance(100ms);
  debouncer_.call(FunctionTag::updateGroups, record(2));
  clock_.advance(100ms);
  debouncer_.call(FunctionTag::updateGroups, record(3));
  clock_.advance(2s);
  // The last call was made at 200 ms and the default window is 600 ms, hence 800 ms.
  const decltype(runs_) expected{{3, 800ms}};
  EXPECT_EQ(runs_, expected);
  EXPECT_FALSE(debouncer_.isPending(FunctionTag::updateGroups));
}

TEST_F(DebouncerTest, TagsRunIndependentlyWithTheirOwnWindows) {
  debouncer_.call(FunctionTag::savePreferences, record(1), 3s);
  debouncer_.call(FunctionTag::changeProxy, record(2));
  debouncer_.call(FunctionTag::checkIp, record(3), 1200ms);
  clock_.advance(5s);
  // Runs are listed in order of firing, not of calling. The second call names no window and gets
  // the default 600 ms.
  const decltype(runs_) expected{{2, 600ms}, {3, 1200ms}, {1, 3s}};
  EXPECT_EQ(runs_, expected);
}

TEST_F(DebouncerTest, KeysOfOneTagRunIndependentlyAndACancelOfTheTagDropsThemAll) {
  debouncer_.call(FunctionTag::changeProxy, QStringLiteral("Proxy"), record(1));
  clock_.advance(100ms);
  debouncer_.call(FunctionTag::changeProxy, QStringLiteral("GLOBAL"), record(2));
  clock_.advance(100ms);
  // This restarts the window of its own key only: Proxy now runs at 200 + 600 = 800 ms, while
  // GLOBAL keeps its 100 + 600 = 700 ms.
  debouncer_.call(FunctionTag::changeProxy, QStringLiteral("Proxy"), record(3));
  EXPECT_TRUE(debouncer_.isPending(FunctionTag::changeProxy, QStringLiteral("GLOBAL")));
  clock_.advance(2s);
  const decltype(runs_) expected{{2, 700ms}, {3, 800ms}};
  EXPECT_EQ(runs_, expected);
  EXPECT_FALSE(debouncer_.isPending(FunctionTag::changeProxy));

  debouncer_.call(FunctionTag::changeProxy, QStringLiteral("Proxy"), record(4));
  debouncer_.call(FunctionTag::changeProxy, QStringLiteral("GLOBAL"), record(5));
  // Asked without a key, isPending covers the keys of the tag together, and so does the cancel
  // below.
  EXPECT_TRUE(debouncer_.isPending(FunctionTag::changeProxy));
  debouncer_.cancel(FunctionTag::changeProxy);
  EXPECT_FALSE(debouncer_.isPending(FunctionTag::changeProxy));
  clock_.advance(1s);
  EXPECT_EQ(runs_, expected);
}

TEST_F(DebouncerTest, CancelDropsThePendingRunAndLaterCallsStillWork) {
  debouncer_.cancel(FunctionTag::handleWill);  // nothing pending: no effect
  debouncer_.call(FunctionTag::handleWill, record(1), 300ms);
  debouncer_.cancel(FunctionTag::handleWill);
  EXPECT_FALSE(debouncer_.isPending(FunctionTag::handleWill));
  clock_.advance(1s);
  EXPECT_TRUE(runs_.empty());

  debouncer_.call(FunctionTag::handleWill, record(2), 300ms);
  clock_.advance(1s);
  // The clock already stood at 1000 ms when the second call was made, so its 300 ms window ends at
  // 1300 ms.
  const decltype(runs_) expected{{2, 1300ms}};
  EXPECT_EQ(runs_, expected);
}

TEST_F(DebouncerTest, AFunctionMayDebounceItsOwnTagAgain) {
  int runs = 0;
  // The function captures itself by reference to schedule its next run. Runs fall at 5, 10 and 15
  // s; the third schedules nothing, so no timer is left at 20 s.
  std::function<void()> again = [&] {
    if (++runs < 3) debouncer_.call(FunctionTag::updateDelay, again, 5s);
  };
  debouncer_.call(FunctionTag::updateDelay, again, 5s);
  clock_.advance(20s);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(clock_.pendingCount(), 0u);
}

TEST_F(DebouncerTest, DestroyingTheDebouncerDropsItsTimers) {
  {
    // The inner scope ends the debouncer's life while the clock lives on, so the clock can show
    // that no timer was left behind.
    Debouncer local(clock_);
    local.call(FunctionTag::autoLaunch, record(1));
  }
  EXPECT_EQ(clock_.pendingCount(), 0u);
  clock_.advance(1s);
  EXPECT_TRUE(runs_.empty());
}

// The process-wide instance on the real event loop, with short windows.
TEST(DebouncerEventLoopTest, RunsTheLastCallOnTheEventLoop) {
  std::vector<int> runs;
  debouncer().call(FunctionTag::loadedProvider, [&] { runs.push_back(1); }, 20ms);
  debouncer().call(FunctionTag::loadedProvider, [&] { runs.push_back(2); }, 20ms);
  EXPECT_TRUE(debouncer().isPending(FunctionTag::loadedProvider));
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == std::size_t{1}; }, 5000))
      << "runs.size(): " << runs.size() << ", awaited " << std::size_t{1};
  // The second call replaced the first within its 20 ms window, so 1 never appears.
  EXPECT_EQ(runs, std::vector<int>{2});
  EXPECT_FALSE(debouncer().isPending(FunctionTag::loadedProvider));
}

}  // namespace
