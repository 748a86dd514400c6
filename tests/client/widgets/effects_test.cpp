/*
 * Checks press, expand and drag effects, and the snapshot host, at chosen moments of their motion.
 * EffectsTest puts the shared frame clock in manual mode; its tests then press or toggle, step the
 * clock by hand and read the scale or angle in between. The tests outside that fixture step no
 * clock: they turn a progress value or a transform straight into a result.
 */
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
  // 300 falls short of a long press, while the 500 of the next test is enough, so this release
  // ends a plain tap.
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
  // 100 after the release the scale is still on its way back; 150 more must end at exactly 1 with
  // the live child shown.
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
  // Both bounds catch a jump: a reversal that started over from 0 would already be below 0.25.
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
  // A linear ramp would give 1.005 here, the eased one about 1.00258. The halfway check cannot
  // tell them apart, as both give 1.01 there.
  EXPECT_NEAR(commonProxyDecorator(0.25).scale, 1 + 0.02 * 0.1292, 1e-5);
}

}  // namespace

#include <QImage>
#include <QPainter>

#include "widgets/motion/snapshot_host.h"

namespace {

// A child that fills itself with one colour.
class Swatch : public QWidget {
 public:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::red);
  }
};

TEST(SnapshotHostTest, PaintsATransformedPictureWhileMovingAndTheLiveChildAtRest) {
  auto* child = new Swatch();
  SnapshotHost host(child);
  host.resize(100, 100);
  host.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(child->isVisible());

  host.setTransform({.scale = 0.5, .opacity = 1});
  EXPECT_TRUE(host.isShowingSnapshot());
  EXPECT_FALSE(child->isVisible());
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, so untouched pixels keep alpha 0.
  host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // Half scale about the centre leaves the picture between 25 and 75 on both axes.
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red));  // the centre stays
  EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);        // the edges shrank away
  EXPECT_EQ(image.pixelColor(90, 50).alpha(), 0);

  // Moved and faded.
  host.setTransform({.opacity = 0.5, .offset = {30, 0}});
  // Without clearing, the earlier opaque red at (60, 50) would lie under the faded one and its
  // alpha would read 1, not 0.5.
  image.fill(Qt::transparent);
  host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(10, 50).alpha(), 0);
  EXPECT_NEAR(image.pixelColor(60, 50).alphaF(), 0.5, 0.02);

  host.setTransform({});
  EXPECT_FALSE(host.isShowingSnapshot());
  EXPECT_TRUE(child->isVisible());
}

}  // namespace
