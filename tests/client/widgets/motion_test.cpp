/*
 * Checks easing curves and springs as pure functions of time against known numbers, then runs
 * AnimationController on a clock moved by hand. Curve and spring tests need no clock, while
 * controller tests use a fixture that puts the shared frame clock in manual mode first. A
 * duration-driven controller maps elapsed time linearly, so its expected values are elapsed time
 * over duration, folded or wrapped when repeating. The spring peak proven in isolation is reused
 * to check the controller that a spring drives.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/motion/spring.h"

namespace {

using namespace std::chrono_literals;
using Status = AnimationController::Status;

class ManualClock : public ::testing::Test {
 protected:
  // The clock is shared and its mode is not reset afterwards. Controllers on a test's stack die at
  // its end, even one still repeating, so they cannot tick in the next test.
  void SetUp() override { frameClock().setManual(true); }
};

struct CurveCase {
  const char* name;
  const Curve* curve;
  double at25, at50, at75;
};

// Values of the cubic Béziers, solved independently to 1e-4. A wrong control
// point order, solving y instead of x, or a loose solver shows here.
TEST(CurvesTest, NamedCurvesAtKnownPoints) {
  // Mirrored curves cross-check the table: easeIn at 0.25 and easeOut at 0.75 give 0.0935 + 0.9065
  // = 1. The two back curves are not mirrors (1.0676 − 0.0636 = 1.004), so neither row can be
  // derived from the other.
  const std::vector<CurveCase> cases{
      {"ease", &Curves::ease, 0.4085, 0.8024, 0.9605},
      {"easeIn", &Curves::easeIn, 0.0935, 0.3154, 0.6219},
      {"easeOut", &Curves::easeOut, 0.3781, 0.6846, 0.9065},
      {"easeInOut", &Curves::easeInOut, 0.1292, 0.5, 0.8708},
      {"easeOutBack", &Curves::easeOutBack, 0.8467, 1.0676, 1.0759},
      {"easeInBack", &Curves::easeInBack, -0.0869, -0.0636, 0.2404},
      {"easeInOutBack", &Curves::easeInOutBack, -0.0828, 0.6067, 1.0892},
      {"fastOutSlowIn", &Curves::fastOutSlowIn, 0.2366, 0.7756, 0.9594},
      {"legacyDecelerate", &Curves::legacyDecelerate, 0.5776, 0.8392, 0.9642},
      {"standardDecelerate", &Curves::standardDecelerate, 0.6906, 0.8899, 0.9764},
      {"emphasizedAccelerate", &Curves::emphasizedAccelerate, 0.0353, 0.154, 0.4056},
      {"linear", &Curves::linear, 0.25, 0.5, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.curve->transform(0.25), c.at25, 2e-4);
    EXPECT_NEAR(c.curve->transform(0.5), c.at50, 2e-4);
    EXPECT_NEAR(c.curve->transform(0.75), c.at75, 2e-4);
    // The ends are compared exactly: a solver result such as 0.99999 would pass the tolerance
    // above but must fail here.
    EXPECT_EQ(c.curve->transform(0), 0);
    EXPECT_EQ(c.curve->transform(1), 1);
    // Outside the unit interval the ends hold.
    EXPECT_EQ(c.curve->transform(-0.5), 0);
    EXPECT_EQ(c.curve->transform(1.5), 1);
  }
}

TEST(CurvesTest, OvershootingCurvesPeakWhereExpected) {
  struct Peak {
    const Curve* curve;
    double t;
    double value;
  };
  // easeOutBack rises to about 1.087, easeInBack dips to about −0.097,
  // easeInOutBack does both.
  for (const auto& p : std::vector<Peak>{{&Curves::easeOutBack, 0.6335, 1.08686},
                                         {&Curves::easeInBack, 0.348, -0.09688},
                                         {&Curves::easeInOutBack, 0.198, -0.09271},
                                         {&Curves::easeInOutBack, 0.7845, 1.09271}}) {
    EXPECT_NEAR(p.curve->transform(p.t), p.value, 1e-4);
    // A local extreme: both neighbours lie on the same side.
    const double before = p.curve->transform(p.t - 0.01);
    const double after = p.curve->transform(p.t + 0.01);
    // Values above 1 are maxima and the negative ones minima, which decides on which side the
    // neighbours must lie.
    if (p.value > 1) {
      EXPECT_LT(before, p.value);
      EXPECT_LT(after, p.value);
    } else {
      EXPECT_GT(before, p.value);
      EXPECT_GT(after, p.value);
    }
  }
}

TEST(CurvesTest, FlippedAndIntervalForms) {
  const Curve flipped = Curves::easeIn.flipped();
  for (double t : {0.1, 0.3, 0.5, 0.9}) {
    // Flipping turns the curve in both time and value. At 0.25 this is 1 − easeIn(0.75) = 1 −
    // 0.6219 = 0.3781, the easeOut value in the table above.
    EXPECT_NEAR(flipped.transform(t), 1 - Curves::easeIn.transform(1 - t), 1e-12);
  }
  // easeIn flipped is easeOut (the control points mirror).
  EXPECT_NEAR(flipped.transform(0.25), Curves::easeOut.transform(0.25), 1e-4);

  const Curve interval = Interval(0.2, 0.6, Curves::easeOut);
  EXPECT_EQ(interval.transform(0.1), 0);
  EXPECT_EQ(interval.transform(0.2), 0);
  // Time is rescaled inside the interval before the curve applies: (0.4 − 0.2) / (0.6 − 0.2) =
  // 0.5.
  EXPECT_NEAR(interval.transform(0.4), Curves::easeOut.transform(0.5), 1e-12);
  EXPECT_EQ(interval.transform(0.6), 1);
  EXPECT_EQ(interval.transform(0.9), 1);
}

TEST(CurvesTest, WeightedSequenceAndItsFlippedForm) {
  // 0 → 1.2 in the first 40 % (ease-out), 1.2 → 1 in the remaining 60 % (linear).
  const TweenSequence sequence({{0, 1.2, Curves::easeOut, 40}, {1.2, 1, Curves::linear, 60}});
  EXPECT_EQ(sequence.transform(0), 0);
  // The weights add up to 100, so 0.2 is halfway through the first 40 % and the eased half is
  // scaled by 1.2.
  EXPECT_NEAR(sequence.transform(0.2), 1.2 * Curves::easeOut.transform(0.5), 1e-12);
  EXPECT_NEAR(sequence.transform(0.4), 1.2, 1e-12);
  // Halfway through the second part, (0.7 − 0.4) / 0.6 = 0.5, so the value is midway between 1.2
  // and 1.
  EXPECT_NEAR(sequence.transform(0.7), 1.1, 1e-12);
  EXPECT_EQ(sequence.transform(1), 1);

  const TweenSequence flipped = sequence.flipped();
  for (double t : {0.0, 0.1, 0.3, 0.5, 0.6, 0.8, 1.0}) {
    SCOPED_TRACE(t);
    // Unlike a flipped curve, a flipped sequence only runs time backwards and keeps its values: it
    // starts at 1, passes 1.2 at 0.6 and ends at 0.
    EXPECT_NEAR(flipped.transform(t), sequence.transform(1 - t), 1e-9);
  }
}

TEST(SpringTest, UnderDampedSpringOvershootsAndSettles) {
  // The ratio is damping / (2·√(stiffness·mass)) = 10 / 20 = 0.5, below 1, so the spring swings
  // past its target.
  const SpringSimulation spring({.mass = 1, .stiffness = 100, .damping = 10});
  EXPECT_DOUBLE_EQ(spring.x(0), 0);
  EXPECT_NEAR(spring.dx(0), 0, 1e-12);
  // Damping ratio 0.5: the peak of about 16.3 % lies at about 0.363 s.
  EXPECT_NEAR(spring.x(0.3628), 1.16303, 1e-4);
  // The velocity crosses zero at the peak, which ties dx to x. The tolerance is wider because the
  // peak time is rounded.
  EXPECT_NEAR(spring.dx(0.3628), 0, 0.01);
  EXPECT_FALSE(spring.isDone(0.5));
  EXPECT_TRUE(spring.isDone(2.0));
  EXPECT_NEAR(spring.x(2.0), 1, 1e-3);
}

TEST(SpringTest, CriticalAndOverDampedSpringsNeverOvershoot) {
  // The segmented control's thumb (ratio 1.0 up to rounding) and a stiff over-damped one.
  for (const auto& description : {SpringDescription{1, 503.551, 44.8799}, SpringDescription{1, 100, 20},
                                  SpringDescription{1, 100, 40}}) {
    const SpringSimulation spring(description);
    double previous = 0;
    for (int i = 1; i <= 200; ++i) {
      const double x = spring.x(i / 100.0);
      // Samples every 10 ms up to 2 s must rise without passing the target; the tiny margins only
      // absorb rounding.
      EXPECT_LE(x, 1 + 1e-9);
      EXPECT_GE(x, previous - 1e-12);
      previous = x;
    }
  }
  const SpringSimulation thumb({1, 503.551, 44.8799});
  // About a third of the distance is still left at 0.1 s, so a spring that reports done here would
  // cut the movement short.
  EXPECT_FALSE(thumb.isDone(0.1));
  EXPECT_TRUE(thumb.isDone(0.7));
}

TEST_F(ManualClock, ControllerRunsForwardOnTheSteppedClock) {
  AnimationController controller(nullptr, 200ms);
  // The spy must be connected before forward(), or the first status change is lost.
  QSignalSpy statuses(&controller, &AnimationController::statusChanged);
  controller.forward();
  EXPECT_EQ(controller.status(), Status::forward);
  frameClock().advance(50);
  EXPECT_NEAR(controller.value(), 0.25, 1e-9);
  frameClock().advance(100);
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  // This step runs to 250 ms, past the 200 ms duration, so the value must stop at exactly 1.
  frameClock().advance(100);
  EXPECT_EQ(controller.value(), 1);
  EXPECT_EQ(controller.status(), Status::completed);
  EXPECT_FALSE(controller.isAnimating());
  ASSERT_EQ(statuses.size(), 2);
  EXPECT_EQ(statuses[0][0].value<Status>(), Status::forward);
  EXPECT_EQ(statuses[1][0].value<Status>(), Status::completed);
}

TEST_F(ManualClock, ReverseStartsFromTheCurrentValueAndTakesItsShare) {
  AnimationController controller(nullptr, 200ms);
  controller.forward();
  frameClock().advance(120);  // 0.6
  controller.reverse();
  EXPECT_EQ(controller.status(), Status::reverse);
  EXPECT_NEAR(controller.value(), 0.6, 1e-9);
  // 0.6 of the way back takes 0.6 of 200 ms.
  frameClock().advance(60);
  EXPECT_NEAR(controller.value(), 0.3, 1e-9);
  frameClock().advance(60);
  EXPECT_EQ(controller.value(), 0);
  EXPECT_EQ(controller.status(), Status::dismissed);

  // A separate reverse duration applies to reversals.
  AnimationController asymmetric(nullptr, 150ms, 75ms);
  asymmetric.setValue(1);
  asymmetric.reverse();
  // The whole way back fits in 75 ms; with the forward duration the value would still be 0.5.
  frameClock().advance(75);
  EXPECT_EQ(asymmetric.value(), 0);
}

TEST_F(ManualClock, RepeatWithReverseSwingsUntilStopped) {
  AnimationController controller(nullptr, 100ms);
  QSignalSpy statuses(&controller, &AnimationController::statusChanged);
  controller.repeat(true);
  frameClock().advance(50);
  EXPECT_NEAR(controller.value(), 0.5, 1e-9);
  frameClock().advance(75);  // 125 ms: a quarter down the second leg
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  EXPECT_EQ(controller.status(), Status::reverse);
  frameClock().advance(100);  // 225 ms: a quarter up the third leg
  EXPECT_NEAR(controller.value(), 0.25, 1e-9);
  EXPECT_EQ(controller.status(), Status::forward);
  EXPECT_TRUE(controller.isAnimating());
  controller.stop();
  frameClock().advance(100);
  EXPECT_NEAR(controller.value(), 0.25, 1e-9);
  // Forward, reverse and forward again make three changes. The lower bound leaves open whether
  // stop() reports one more.
  EXPECT_GE(statuses.size(), 3);

  // Without reverse it jumps back to 0 after each leg.
  AnimationController plain(nullptr, 100ms);
  plain.repeat(false);
  // One step crosses the end of a leg, and the 25 ms left over must count towards the next one,
  // not be dropped.
  frameClock().advance(125);
  EXPECT_NEAR(plain.value(), 0.25, 1e-9);
}

TEST_F(ManualClock, SpringDrivenControllerIgnoresItsDuration) {
  AnimationController controller(nullptr, 10ms);
  // With its 10 ms duration the controller would finish in the first step below, so still
  // animating after 100 ms shows that the spring decides the end.
  controller.animateWith(SpringSimulation({1, 100, 10}));
  frameClock().advance(100);
  EXPECT_TRUE(controller.isAnimating());
  // Brings the total to 362.8 ms, the peak time from the under-damped spring test.
  frameClock().advance(262.8);
  EXPECT_NEAR(controller.value(), 1.16303, 1e-3);  // overshoot is not clamped
  frameClock().pump(2000);
  // The spring itself only comes close to 1, so exact equality requires the controller to land on
  // the target when it finishes.
  EXPECT_EQ(controller.value(), 1);
  EXPECT_EQ(controller.status(), Status::completed);
}

TEST_F(ManualClock, ControllerDeletedMidAnimationStopsTicking) {
  auto* controller = new AnimationController(nullptr, 100ms);
  controller->forward();
  // A first tick while the controller lives makes sure that the deletion happens in the middle of
  // a run.
  frameClock().advance(10);
  delete controller;
  frameClock().advance(10);  // must not touch the deleted controller
  // The count covers the whole shared clock, so a ticker left by another controller would fail
  // this too.
  EXPECT_EQ(frameClock().activeTickers(), 0);
}

}  // namespace
