#include <QApplication>
#include <gtest/gtest.h>

#include "account_views/plans/plan_card.h"
#include "account_widgets/payment_parts_highlight.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/metrics.h"

namespace {

TEST(PlanCardHighlight, ChoosingACardEasesItsLookOverTheColourChangeTime) {
  frameClock().setManual(true);
  PlanCard card(Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1990}, {"year_price", 19900}});
  const auto period = PlanRules::periods(card.plan()).front();
  card.sync(period, false);
  card.show();
  EXPECT_FALSE(card.highlight()->isAnimating()) << "the first look is set, not animated";
  EXPECT_EQ(card.frame()->borderColor(), appColors().cardBorder);

  card.sync(period, true);
  EXPECT_TRUE(card.highlighted());
  EXPECT_DOUBLE_EQ(card.highlight()->value(), 0);
  const double half = static_cast<double>(metrics::kColorChange.count()) / 2;
  frameClock().advance(half);
  const double mid = card.highlight()->value();
  // Eased: past the linear midpoint halfway through, yet not there.
  EXPECT_GT(mid, 0.5);
  EXPECT_LT(mid, 1);
  frameClock().advance(half);
  EXPECT_DOUBLE_EQ(card.highlight()->value(), 1);
  EXPECT_FALSE(card.highlight()->isAnimating());
  EXPECT_EQ(card.frame()->borderColor(), appColors().ink);
  EXPECT_DOUBLE_EQ(card.frame()->surfaceShadow().opacity, 1);

  // Back to plain; choosing it again midway turns round from where it is.
  card.sync(period, false);
  frameClock().advance(half);
  const double back = card.highlight()->value();
  EXPECT_GT(back, 0);
  EXPECT_LT(back, 1);
  card.sync(period, true);
  frameClock().advance(half);
  EXPECT_DOUBLE_EQ(card.highlight()->value(), 1);
  // The same state again starts nothing.
  card.sync(period, true);
  EXPECT_FALSE(card.highlight()->isAnimating());
}

}  // namespace
