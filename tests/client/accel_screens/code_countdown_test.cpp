/*
 * Runs a CodeCountdown on hand-driven timers, so a minute passes at once and each second can be
 * checked through the static label and enabled, which take the seconds left and whether a code is
 * being sent.
 */
#include <gtest/gtest.h>

#include <memory>

#include "account_widgets/code_countdown.h"
#include "common/one_shot_timers.h"

namespace {

TEST(CodeCountdown, CountsSixtySecondsThenTheButtonIsReadyAgain) {
  ManualTimers timers;
  CodeCountdown countdown(nullptr, &timers);
  EXPECT_EQ(CodeCountdown::label(countdown.remaining(), false), QStringLiteral("获取验证码"));
  // The sending flag decides here: at 0 seconds left, the button still shows its sending text and
  // stays off.
  EXPECT_EQ(CodeCountdown::label(0, true), QStringLiteral("发送中..."));
  EXPECT_FALSE(CodeCountdown::enabled(0, true));
  countdown.start();
  EXPECT_EQ(CodeCountdown::label(countdown.remaining(), false), QStringLiteral("60s"));
  EXPECT_FALSE(CodeCountdown::enabled(countdown.remaining(), false));
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(CodeCountdown::label(countdown.remaining(), false), QStringLiteral("59s"));
  // One second has already gone, so 58 more leave 60 - 59 = 1.
  timers.advance(std::chrono::seconds(58));
  EXPECT_EQ(CodeCountdown::label(countdown.remaining(), false), QStringLiteral("1s"));
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(CodeCountdown::label(countdown.remaining(), false), QStringLiteral("获取验证码"));
  EXPECT_TRUE(CodeCountdown::enabled(countdown.remaining(), false));
  EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST(CodeCountdown, StopsWithItsPage) {
  ManualTimers timers;
  auto countdown = std::make_unique<CodeCountdown>(nullptr, &timers);
  countdown->start();
  // The countdown goes while its timers live on; a tick still pending would run on a destroyed
  // object in the advance below.
  countdown.reset();
  EXPECT_EQ(timers.pendingCount(), 0u);
  timers.advance(std::chrono::seconds(60));
}

}  // namespace
