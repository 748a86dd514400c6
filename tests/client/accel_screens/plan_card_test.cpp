#include "account_views/plans/plan_card.h"
#include "account_views/plans/plans_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QTest>

#include "account_widgets/payment_parts_highlight.h"
#include "dialog_sight.h"
#include "widgets/effects/state_layer.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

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

// Whether the keyboard's ring shows as a ring of its own: at the middle of
// each side, going in from the edge, a band of pixels that stand out (3:1)
// from the part without the keyboard, a ring's width deep, parted from what
// lies outside it (the part's border) by pixels that it stands out from in
// turn. A ring laid on a border of its own colour only thickens the border.
bool ringStandsApart(const QImage& ringed, const QImage& plain) {
  if (ringed.isNull() || ringed.size() != plain.size()) return false;
  const int w = ringed.width();
  const int h = ringed.height();
  constexpr int kReach = 12;
  // The pixel `d` in from one side's middle.
  const auto at = [&](const QImage& image, int side, int d) {
    switch (side) {
      case 0:
        return image.pixelColor(w / 2, d);
      case 1:
        return image.pixelColor(w / 2, h - 1 - d);
      case 2:
        return image.pixelColor(d, h / 2);
      default:
        return image.pixelColor(w - 1 - d, h / 2);
    }
  };
  for (int side = 0; side < 4; ++side) {
    int first = -1;
    for (int d = 0; d < kReach && first < 0; ++d) {
      if (contrastOf(at(ringed, side, d), at(plain, side, d)) >= 3.0) first = d;
    }
    if (first < 1) return false;
    int depth = 0;
    while (first + depth < kReach && contrastOf(at(ringed, side, first + depth), at(plain, side, first + depth)) >= 3.0)
      ++depth;
    if (depth < static_cast<int>(metrics::kFocusRingWidth)) return false;
    if (contrastOf(at(ringed, side, first - 1), at(ringed, side, first)) < 3.0) return false;
  }
  return true;
}

// A plan card by keys, chosen (the current plan: an ink border) or not, in
// both looks: the keyboard's ring stands apart from the card's border as a
// ring of its own, not as a border a pixel thicker.
TEST(PlanCardHighlight, TheKeyboardsRingStandsApartFromTheBorderOfAChosenCardOrAPlainOne) {
  frameClock().setManual(true);
  for (const Brightness look : {Brightness::light, Brightness::dark}) {
    for (const bool chosen : {true, false}) {
      SCOPED_TRACE(std::string(look == Brightness::dark ? "dark " : "light ") + (chosen ? "chosen" : "plain"));
      theme().setBrightness(look);
      QWidget window;
      auto* card = new PlanCard(Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1990}, {"year_price", 19900}});
      const auto period = PlanRules::periods(card->plan()).front();
      card->sync(period, chosen);
      (new QVBoxLayout(&window))->addWidget(card);
      window.resize(320, 480);
      window.show();
      QApplication::setActiveWindow(&window);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      AccelCard* frame = card->frame();
      ASSERT_EQ(frame->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "the card is no Tab stop";
      // The window gave it the keyboard as it opened; Tab brings it now.
      frame->clearFocus();
      frame->setFocus(Qt::TabFocusReason);
      frameClock().advance(1000);
      QCoreApplication::processEvents();
      ASSERT_TRUE(frame->hasFocus());
      ASSERT_TRUE(StateLayer::of(frame) && StateLayer::of(frame)->has(StateLayer::focused))
          << "the card's layer has no focus";
      const QImage ringed = pictureOf(frame);
      frame->clearFocus();
      frameClock().advance(1000);
      QCoreApplication::processEvents();
      const QImage plain = pictureOf(frame);
      EXPECT_TRUE(ringStandsApart(ringed, plain));
    }
  }
  theme().setBrightness(Brightness::light);
  frameClock().setManual(false);
}

// The plan shop narrowed after its cards were laid out (the window made as
// small as it goes while another page showed): back on the shop, the cards
// stand in one column inside the window, none of them cut at its right edge.
TEST(PlansPage, ACardGridLaidOutWideFollowsTheWindowDownToItsSmallestWidth) {
  const Json plans = Json::array({
      Json{{"id", 1}, {"name", "标准版"}, {"transfer_enable", 100}, {"month_price", 1990}, {"year_price", 19900}},
      Json{{"id", 2}, {"name", "专业版"}, {"transfer_enable", 500}, {"month_price", 3990}, {"year_price", 39900}},
      Json{{"id", 3}, {"name", "永久流量包"}, {"transfer_enable", 50}, {"onetime_price", 4990}},
  });
  for (const double scale : {1.0, metrics::kMaxTextScale}) {
    SCOPED_TRACE(scale);
    theme().setTextScale(scale);
    QWidget window;
    auto* page = new PlansView(false, &window);
    page->applyPlans(plans);
    window.resize(1000, 760);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    page->hide();
    window.resize(380, 760);
    page->resize(window.size());
    page->show();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
    ASSERT_EQ(page->cards().size(), 3U);
    for (PlanCard* card : page->cards()) {
      const QRect at(card->mapTo(&window, QPoint()), card->size());
      EXPECT_GE(at.left(), 0);
      EXPECT_LE(at.right(), window.width() - 1) << "a plan card cut at the window's right edge";
    }
    EXPECT_EQ(page->cards()[0]->x(), page->cards()[1]->x()) << "the cards do not stand in one column";
  }
  theme().setTextScale(1.0);
}

}  // namespace
