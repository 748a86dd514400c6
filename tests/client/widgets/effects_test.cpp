#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/effects/press_effects.h"
#include "widgets/motion/frame_clock.h"

namespace {

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { frameClock().setManual(true); }
};

TEST_F(EffectsTest, ShortTapChangesNothing) {
  int calls = 0;
  auto* child = new QLabel("swatch");
  EffectGestureDetector detector(child, [&] { ++calls; });
  detector.resize(100, 60);
  detector.show();
  QTest::mousePress(child, Qt::LeftButton);
  frameClock().advance(300);
  QTest::mouseRelease(child, Qt::LeftButton);
  frameClock().pump(600);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(detector.scale(), 1);
  EXPECT_FALSE(detector.host()->isShowingSnapshot());
}

TEST_F(EffectsTest, LongPressSinksCallsOnceAndComesBack) {
  int calls = 0;
  auto* child = new QLabel("swatch");
  EffectGestureDetector detector(child, [&] { ++calls; });
  detector.resize(100, 60);
  detector.show();
  QTest::mousePress(child, Qt::LeftButton);
  frameClock().advance(250);
  frameClock().advance(250);  // recognised
  EXPECT_EQ(calls, 1);
  frameClock().pump(200);
  EXPECT_DOUBLE_EQ(detector.scale(), 0.95);
  EXPECT_TRUE(detector.host()->isShowingSnapshot());
  frameClock().pump(300);
  EXPECT_EQ(calls, 1);
  QTest::mouseRelease(child, Qt::LeftButton);
  frameClock().advance(100);
  EXPECT_GT(detector.scale(), 0.95);
  EXPECT_LT(detector.scale(), 1);
  frameClock().pump(150);
  EXPECT_EQ(detector.scale(), 1);
  EXPECT_FALSE(detector.host()->isShowingSnapshot());
  EXPECT_EQ(calls, 1);
}

TEST_F(EffectsTest, ExpandIconTurnsAndReversesFromItsAngle) {
  CommonExpandIcon expanded(true);
  EXPECT_DOUBLE_EQ(expanded.turns(), 0.5);  // at once, without animation

  CommonExpandIcon icon(false);
  EXPECT_EQ(icon.turns(), 0);
  icon.setExpanded(true);
  frameClock().advance(100);
  const double midway = icon.turns();
  EXPECT_GT(midway, 0.25);  // the legacy curve is ahead of linear at half time
  EXPECT_LT(midway, 0.5);
  icon.setExpanded(false);  // toggled back quickly: reverses from here
  frameClock().advance(1);
  EXPECT_LT(icon.turns(), midway);
  EXPECT_GT(icon.turns(), 0.25);
  frameClock().pump(200);
  EXPECT_EQ(icon.turns(), 0);
  icon.setExpanded(true);
  frameClock().pump(250);
  EXPECT_DOUBLE_EQ(icon.turns(), 0.5);
}

TEST(DragDecoratorTest, LiftsByTwoPercent) {
  EXPECT_EQ(commonProxyDecorator(0).scale, 1);
  EXPECT_DOUBLE_EQ(commonProxyDecorator(1).scale, 1.02);
  EXPECT_NEAR(commonProxyDecorator(0.5).scale, 1.01, 1e-9);
  EXPECT_NEAR(commonProxyDecorator(0.25).scale, 1 + 0.02 * 0.1292, 1e-5);
}

}  // namespace
