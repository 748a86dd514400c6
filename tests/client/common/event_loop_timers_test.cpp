#include <QTest>
#include <gtest/gtest.h>

#include "common/one_shot_timers.h"

namespace {

using namespace std::chrono_literals;

// A poll keeps the handle of the timer that woke it until it starts the next
// one; the event loop may hand the new timer the fired one's id.
TEST(EventLoopTimers, AFiredTimersHandleDoesNotCancelTheNextOne) {
  int fired = 0;
  std::unique_ptr<PendingTimer> current = eventLoopTimers().start(1ms, [&fired] { ++fired; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
  for (int round = 2; round <= 4; ++round) {
    current = eventLoopTimers().start(1ms, [&fired] { ++fired; });  // the old handle goes after the new start
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == round; }, 5000)) << "round " << round;
  }
  // A pending timer's handle still cancels it: a later one fires alone.
  current = eventLoopTimers().start(1ms, [&fired] { ++fired; });
  current.reset();
  bool later = false;
  const auto sentinel = eventLoopTimers().start(20ms, [&later] { later = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
  EXPECT_EQ(fired, 4);
}

}  // namespace
