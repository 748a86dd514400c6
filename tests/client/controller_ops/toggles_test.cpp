/*
 * Presses the TUN and mode toggles on a started controller and checks what reaches the kernel. A
 * toggle changes the settings cell at once; the request follows when the debounce ends, which the
 * tests bring about by advancing the fixture's clock. The replies need the real event loop, hence
 * the waits after each advance. Requests are counted from a number taken after start(), so those
 * of the start-up do not matter.
 */
#include "controller_ops/ops_fixture.h"

#include "controller/toggles.h"

namespace {

using namespace std::chrono_literals;

// Gives std::nullopt when no update was sent, which equals neither true nor false, so a missing
// request fails either expectation.
std::optional<bool> sentTun(const RecordingHandler& recorder) {
  const auto data = recorder.lastData(ActionMethod::updateConfig);
  if (!data) return std::nullopt;
  return requestRecord(*data)["tun"].value("enable", false);
}

TEST_F(OpsE2E, TunOnWithRightsIsSentOnceAfterTheDebounceAndOffNeverAsks) {
  start();
  const int updates = recorder_->count(ActionMethod::updateConfig);
  updateTun();
  EXPECT_TRUE(patchKarvoConfigProvider().value().tun.enable);
  ASSERT_TRUE(debouncer().isPending(FunctionTag::updateKarvoConfig));
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::updateConfig) == updates + 1; }, 5000));
  EXPECT_EQ(sentTun(*recorder_), true);
  EXPECT_TRUE(globalState().appState.realTunEnable);
  EXPECT_EQ(authorizeAsked, 1);

  updateTun();
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::updateConfig) == updates + 2; }, 5000));
  EXPECT_EQ(sentTun(*recorder_), false);
  EXPECT_FALSE(globalState().appState.realTunEnable);
  EXPECT_EQ(authorizeAsked, 1) << "turning TUN off never asks";
}

// The first advance leads to the question and the refusal, which clears the flag again. The total
// of one update shows that TUN on was not sent before the rights were settled.
TEST_F(OpsE2E, RefusedRightsTurnTunOffAgainInTheSettingsAndTheKernel) {
  start();
  authorize = AuthorizeCode::error;
  const int updates = recorder_->count(ActionMethod::updateConfig);
  updateTun();
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !patchKarvoConfigProvider().value().tun.enable; }, 5000));
  EXPECT_EQ(authorizeAsked, 1);
  EXPECT_FALSE(globalState().appState.realTunEnable);
  // The flag going back off is a change of the live settings: sent once, with TUN off.
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::updateConfig) == updates + 1; }, 5000));
  EXPECT_EQ(sentTun(*recorder_), false);
  EXPECT_EQ(authorizeAsked, 1);
}

// From rule, three presses pass global and direct and return to rule. They come 100 ms apart,
// inside the debounce, so the modes in between must not be sent. A fourth press then leaves global
// in force.
TEST_F(OpsE2E, ThreeModePressesWithinTheDebounceSendOnlyTheModeInForce) {
  start();
  const int updates = recorder_->count(ActionMethod::updateConfig);
  for (int i = 0; i < 3; ++i) {
    updateMode();
    advance(100ms);
  }
  EXPECT_EQ(patchKarvoConfigProvider().value().mode, Mode::rule);
  advance(600ms);
  QCoreApplication::processEvents();
  // Back where it started: the live settings equal the last ones, so nothing or the same mode goes out.
  if (recorder_->count(ActionMethod::updateConfig) > updates) {
    EXPECT_EQ(requestRecord(*recorder_->lastData(ActionMethod::updateConfig)).value("mode", ""), "rule");
  }
  updateMode();
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::updateConfig) > updates; }, 5000));
  EXPECT_EQ(requestRecord(*recorder_->lastData(ActionMethod::updateConfig)).value("mode", ""), "global");
}

}  // namespace
