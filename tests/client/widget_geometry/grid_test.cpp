/*
 * Checks the placement arithmetic of a reorderable card grid, then the live widget that uses it.
 * The placement tests are pure calls on numbers. The widget tests step time by hand: a drag starts
 * a debounce, the debounce changes the preview order, the cards glide there, and the release
 * commits the list and flies the dropped card home before the owner hears of it. Frame clock,
 * debouncer and theme are shared by the tests, so the fixtures choose their mode before the grid
 * is built, and restore the debouncer's timers and the text scale afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "common/debouncer.h"
#include "common/one_shot_timers.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/reorder_grid/grid_placement.h"
#include "widgets/reorder_grid/super_grid.h"
#include "widgets/theme/theme.h"

namespace {

using namespace std::chrono_literals;
using namespace grid_placement;

TEST(GridPlacementTest, OriginForColumnHeights) {
  struct Case {
    std::vector<double> heights;
    int span;
    int column;
    double top;
    const char* fault;
  };
  // The table brackets the tolerance: 12 against 10 and 10.5 against 10 count as level, 13 against
  // 10 does not. The text is printed on failure, and in most rows it words the wrong behaviour
  // rather than the expected one.
  const std::vector<Case> cases{
      {{0, 0, 0}, 1, 0, 0, "empty grid starts left"},
      {{10, 40, 12}, 1, 0, 10, "not the lowest column"},
      {{40, 12, 10},
       1,
       1,
       12,
       "a column lower by less than the tolerance wins over an earlier one"},
      {{10, 10.5, 30}, 2, 0, 10, "columns within the tolerance block a span"},
      {{10, 13, 30}, 2, 0, 13, "a span must start at the height of its highest column"},
      {{30, 5, 5}, 2, 1, 5, "the run is not found right of a blocking column"},
      {{5, 30, 5, 5}, 2, 2, 5, "a single low column taken for a span"},
  };
  for (const auto& k : cases) {
    // For {10, 13, 30} and a span of 2, height 10 offers only one free column, so the span has to
    // wait until 13, where columns 0 and 1 are both free.
    const auto origin = gridOrigin(k.heights, k.span);
    EXPECT_EQ(origin.column, k.column) << k.fault;
    EXPECT_DOUBLE_EQ(origin.top, k.top) << k.fault;
  }
}

TEST(GridPlacementTest, StaggeredLayoutOfMixedCards) {
  // Two columns, no spacing, width 72: a 1 × 2 item, then two 1 × 1 items.
  const auto a = staggeredLayout({{1, 2}, {1, 1}, {1, 1}}, {.columns = 2}, 72);
  EXPECT_EQ(a.rects, (std::vector<QRectF>{{0, 0, 36, 72}, {36, 0, 36, 36}, {36, 36, 36, 36}}));
  EXPECT_EQ(a.height, 72);

  // Eight columns, width 800, spacing 16: stride 102; spans 4, 8 and 12 (clamped to 8).
  const GridSpacing wide{.columns = 8, .mainAxisSpacing = 16, .crossAxisSpacing = 16};
  // A cell without a row count takes its third number as height. Four columns are 4 × 102 − 16 =
  // 392 wide and one row is 102 − 16 = 86 high. The tops follow from the cards above: 50 + 16 =
  // 66, then 66 + 30 + 16 = 112, and 112 + 86 gives the total of 198.
  const auto b =
      staggeredLayout({{4, std::nullopt, 50}, {8, std::nullopt, 30}, {12, 1}}, wide, 800);
  EXPECT_EQ(b.rects[0], QRectF(0, 0, 392, 50));
  EXPECT_EQ(b.rects[1], QRectF(0, 66, 800, 30));
  EXPECT_EQ(b.rects[2], QRectF(0, 112, 800, 86));
  EXPECT_EQ(b.height, 198);

  // An empty grid wants minus the spacing.
  EXPECT_EQ(staggeredLayout({}, wide, 800).height, -16);
}

TEST(GridPlacementTest, OrderMovesShiftTheCardsBetween) {
  const std::vector<int> start{0, 1, 2, 3, 4};
  // Both arguments are positions in the list, not card numbers. Card 1 leaves position 1 and lands
  // on 3, so 2 and 3 close up to the left. The next move takes whatever stands at position 3,
  // which is card 1 again, to the front.
  const auto onto3 = moveInOrder(start, 1, 3);
  EXPECT_EQ(onto3, (std::vector<int>{0, 2, 3, 1, 4}));
  EXPECT_EQ(moveInOrder(onto3, 3, 0), (std::vector<int>{1, 0, 2, 3, 4}));
  EXPECT_EQ(moveInOrder(start, 2, 2), start);
  EXPECT_EQ(moveInOrder(start, 7, 1), start) << "out of range must change nothing";
}

// The pixel twin must agree with the grid's own placement for every order, or
// cards glide to one place and then jump to another on drop.
TEST(GridPlacementTest, PredictionMatchesTheLayoutOfTheSameOrder) {
  const GridSpacing spacing{.columns = 8, .mainAxisSpacing = 16, .crossAxisSpacing = 16};
  const double width = 800;
  const std::vector<GridCell> cells{{8, 1}, {4, 2}, {4, 1},
                                    {2, 1}, {2, 1}, {4, std::nullopt, 150},
                                    {3, 1}, {5, 2}, {8, std::nullopt, 40},
                                    {2, 1}};
  // The prediction knows only pixel sizes, so they are taken from a real layout of the starting
  // order. A card's size does not depend on its position, which lets the same list, indexed by
  // card, serve all the orders below.
  const auto laid = staggeredLayout(cells, spacing, width);
  std::vector<QSizeF> sizes;
  for (const auto& r : laid.rects) sizes.push_back(r.size());
  const QSizeF grid(width, 5000);  // tall enough that the outline is never clamped

  std::vector<std::vector<int>> orders{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                                       {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                                       {2, 0, 5, 1, 3, 9, 4, 8, 6, 7},
                                       {3, 4, 0, 1, 2, 5, 6, 7, 8, 9}};
  for (const auto& order : orders) {
    std::vector<GridCell> reordered;
    for (int item : order) reordered.push_back(cells[item]);
    const auto expected = staggeredLayout(reordered, spacing, width);
    const auto predicted = predictOffsets(order, sizes, grid, spacing);
    ASSERT_EQ(predicted.size(), order.size());
    // Both results are indexed by position: entry p belongs to the card order[p], not to card p.
    for (std::size_t p = 0; p < order.size(); ++p) {
      EXPECT_NEAR(predicted[p].x(), expected.rects[p].x(), 1e-6) << "position " << p;
      EXPECT_NEAR(predicted[p].y(), expected.rects[p].y(), 1e-6) << "position " << p;
    }
  }
}

TEST(GridPlacementTest, SlotSearchOnAnOutline) {
  // Columns 100 + 16 apart in a 448 wide grid; the second column is taller.
  const std::vector<OutlineSegment> outline{{116, 50}, {232, 120}, {448, 50}};
  // A segment holds the x where it ends and the height filled up to there, so this outline is 50
  // high from 0 to 116, 120 up to 232, and 50 again up to 448. The 216 wide card fits exactly into
  // the last stretch, while a card of the full width has to clear the highest segment.
  EXPECT_EQ(nextOffset(outline, {100, 40}, 448), QPointF(0, 50));
  EXPECT_EQ(nextOffset(outline, {216, 40}, 448), QPointF(232, 50))
      << "a two-column card must not straddle the tall one";
  EXPECT_EQ(nextOffset(outline, {448, 40}, 448), QPointF(0, 120));
  EXPECT_EQ(nextOffset(
                {
                    {448, 51},
                },
                {100, 10}, 448),
            QPointF(0, 51));
}

// Five 100 × 100 cards in four columns, 16 apart: a row of four and one below.
class SuperGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    // Must come before the grid is built and dragged, so that its debounces wait for advance() and
    // not for real time.
    debouncer().useTimers(timers);
    std::vector<SuperGridItem> items;
    for (const char* key : {"a", "b", "c", "d", "e"}) {
      items.push_back(
          {.key = key, .crossAxisCellCount = 1, .mainAxisCellCount = 1, .child = new QLabel(key)});
    }
    grid = std::make_unique<SuperGrid>(std::move(items), GridSpacing{4, 16, 16},
                                       [this] { ++updates; });
    // Four columns need 4 × 100 + 3 × 16 = 448. The other 8 is an inset the grid keeps free of
    // cards, which is also why the first row starts at y 8.
    grid->resize(448 + 8, 300);
    grid->show();
  }
  void TearDown() override {
    // The grid goes while the manual timers still stand. The debouncer then gets its event loop
    // timers back, because `timers` is destroyed with this fixture.
    grid.reset();
    debouncer().useTimers(eventLoopTimers());
  }
  // Steps the frame clock and the debounce timers together.
  void advance(int ms) {
    // Time passes in whole steps of 16 ms and is rounded up: 520 runs 33 steps, which is 528 ms.
    // The timers go first, so a debounce that fires is followed by a frame within the same step.
    for (int t = 0; t < ms; t += 16) {
      timers.advance(16ms);
      frameClock().advance(16);
    }
  }
  QPointF centre(int index) const { return grid->shownRect(index).center(); }
  [[nodiscard]] QStringList keys() const { return grid->currentKeys(); }

  ManualTimers timers;
  std::unique_ptr<SuperGrid> grid;
  int updates = 0;
};

TEST_F(SuperGridTest, LaysOutAndReportsTheStartingList) {
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(grid->itemRect(0), QRectF(0, 8, 100, 100));
  EXPECT_EQ(grid->itemRect(3), QRectF(348, 8, 100, 100));
  EXPECT_EQ(grid->itemRect(4), QRectF(0, 124, 100, 100));
  EXPECT_EQ(grid->heightForWidth(456), 8 + 216);
  // The optional tells a continuation that has not run from one that was given false.
  std::optional<bool> ready;
  auto waiting = grid->isTransformCompleter().then([&](bool value) { ready = value; });
  QCoreApplication::processEvents();
  EXPECT_EQ(ready, true) << "with no drop the owner must not wait";
}

TEST_F(SuperGridTest, PreviewGlidesThenDropCommitsAfterTheFlight) {
  const QRectF slot1 = grid->itemRect(1);
  const QRectF slot3 = grid->itemRect(3);
  grid->beginDrag(1, centre(1));
  EXPECT_FALSE(grid->wobbles(1));
  EXPECT_EQ(grid->deleteButtonRect(1), std::nullopt);
  EXPECT_TRUE(grid->wobbles(0));
  EXPECT_TRUE(grid->deleteButtonRect(0).has_value());

  grid->moveDrag(centre(3));
  advance(288);
  // 288 ms are 18 steps and the next 32 make it 320, so the preview must appear in one of the last
  // two steps.
  EXPECT_EQ(grid->order(), (std::vector<int>{0, 1, 2, 3, 4})) << "preview before the debounce";
  advance(32);
  EXPECT_EQ(grid->order(), (std::vector<int>{0, 2, 3, 1, 4}));
  advance(320);
  // During a drag itemRect() keeps the slots of the committed list, while shownRect() follows the
  // glide. That is why c's shown place can be compared with b's old slot.
  EXPECT_EQ(grid->shownRect(2), slot1) << "c glides into b's place";
  EXPECT_EQ(grid->shownRect(3).topLeft(), grid->itemRect(2).topLeft());

  grid->moveDrag(centre(0));
  advance(320);
  EXPECT_EQ(grid->order(), (std::vector<int>{1, 0, 2, 3, 4}));
  advance(320);

  // By now a has glided into the second slot, so centre(0) lies there and no longer at the front.
  // The order still stays as it was last previewed.
  grid->endDrag(centre(0));
  EXPECT_EQ(keys(), (QStringList{"b", "a", "c", "d", "e"}))
      << "the order is set when the drag ends";
  std::optional<bool> flown;
  auto waiting = grid->isTransformCompleter().then([&](bool value) { flown = value; });
  QCoreApplication::processEvents();
  EXPECT_EQ(flown, std::nullopt) << "the owner must wait for the flight";
  EXPECT_EQ(updates, 1);
  // Long enough for the spring to settle. Only the landing completes the future and reports to the
  // owner, although the keys were already in order at the release.
  advance(3000);
  QCoreApplication::processEvents();
  EXPECT_EQ(flown, true);
  EXPECT_FALSE(grid->isDropping());
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(keys(), (QStringList{"b", "a", "c", "d", "e"}));
  EXPECT_EQ(grid->itemRect(0), grid->shownRect(0));
  Q_UNUSED(slot3);
}

TEST_F(SuperGridTest, OnlyTheLastCardEnteredWithinTheDebounceCounts) {
  grid->beginDrag(1, centre(1));
  grid->moveDrag(centre(3));
  advance(96);
  grid->moveDrag(centre(2));
  // The first move is now 416 ms old, well past the debounce. Had the second move not replaced it,
  // b would have been previewed in d's place.
  advance(320);
  EXPECT_EQ(grid->order(), (std::vector<int>{0, 2, 1, 3, 4}));
}

// The drop flight rides an under-damped spring (mass 1, stiffness 100,
// damping 10): it passes its slot by about 16.3 % near 0.363 s.
TEST_F(SuperGridTest, DropFlightOvershootsAsItsSpringSays) {
  grid->beginDrag(4, centre(4));
  grid->moveDrag(centre(4) + QPointF(0, 60));
  grid->endDrag(centre(4) + QPointF(0, 60));
  double peak = 0;
  double peakAt = 0;
  double minY = 1e9;
  for (int t = 16; t <= 3000 && grid->isDropping(); t += 16) {
    // Steps single frames instead of calling advance(), because the peak has to be read frame by
    // frame. This is also why its time is only known to within 16 ms. The damping ratio is 10 / (2
    // × √100) = 0.5, which gives an overshoot of exp(−π × 0.5 / √0.75) ≈ 0.163.
    frameClock().advance(16);
    if (grid->flightProgress() > peak) {
      peak = grid->flightProgress();
      peakAt = t;
    }
    // Asked again after the step, since this frame may have ended the flight and its offset would
    // then not belong to one.
    if (grid->isDropping()) minY = std::min(minY, grid->flightOffset().y());
  }
  EXPECT_NEAR(peak, 1.163, 0.005);
  EXPECT_NEAR(peakAt, 363, 16);
  // Released 60 below the slot, the copy flies about 9.8 above it before it settles.
  EXPECT_NEAR(minY, grid->itemRect(4).top() - 0.163 * 60, 0.5);
  EXPECT_FALSE(grid->isDropping());
  EXPECT_EQ(updates, 2) << "an unchanged order still reports";
}

TEST_F(SuperGridTest, ReleaseOutsideTheGridPutsEveryCardBack) {
  std::vector<QRectF> before;
  for (int i = 0; i < 5; ++i) before.push_back(grid->itemRect(i));
  grid->beginDrag(0, centre(0));
  grid->moveDrag(centre(3));
  advance(320);
  // Without a preview in place the release would have nothing to undo and the checks below would
  // prove nothing, so the test stops here if it is absent.
  ASSERT_EQ(grid->order(), (std::vector<int>{1, 2, 3, 0, 4}));
  advance(320);
  // The grid is 456 × 300, so this point lies to its left and below it.
  grid->moveDrag({-200, 600});
  grid->endDrag({-200, 600});
  EXPECT_EQ(keys(), (QStringList{"a", "b", "c", "d", "e"}));
  advance(3000);
  EXPECT_EQ(keys(), (QStringList{"a", "b", "c", "d", "e"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(grid->shownRect(i), before[i]) << i;
  EXPECT_EQ(grid->dragIndex(), -1);
}

TEST_F(SuperGridTest, DeleteFadesGlidesThenCommitsAndTheNextCardIsWhole) {
  ASSERT_TRUE(grid->pressDelete(1));
  EXPECT_FALSE(grid->pressDelete(2))
      << "a second delete during the first must not take a stale index";
  EXPECT_EQ(grid->deleteButtonRect(1), std::nullopt);
  // The first 320 ms are the fade and the next 320 the glide that closes the gap. The list keeps
  // its five entries, and so its indices, through both.
  advance(320);
  EXPECT_DOUBLE_EQ(grid->deleteProgress(1), 1);
  EXPECT_EQ(updates, 1) << "the list shrinks only after the glide";
  advance(320);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(keys(), (QStringList{"a", "c", "d", "e"}));
  // Index 1 now means c. The finished fade of b must not stay behind on the card that inherits its
  // index, or c would be shown faded out.
  EXPECT_EQ(grid->deleteProgress(1), 0);
  EXPECT_TRUE(grid->deleteButtonRect(1).has_value());
  EXPECT_EQ(grid->itemRect(3), QRectF(348, 8, 100, 100)) << "e moves up into the first row";
}

TEST_F(SuperGridTest, AddAppendsAndReportsOnce) {
  grid->handleAdd(
      {.key = "f", .crossAxisCellCount = 2, .mainAxisCellCount = 1, .child = new QLabel("f")});
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(keys(), (QStringList{"a", "b", "c", "d", "e", "f"}));
  // The card spans two columns, 2 × 100 + 16 = 216, and finds room beside e in the second row, at
  // x 100 + 16.
  EXPECT_EQ(grid->itemRect(5), QRectF(116, 124, 216, 100));
  EXPECT_TRUE(grid->wobbles(5));
}

TEST_F(SuperGridTest, LongPressPicksACardUpAndAMoveBeforeItDoesNot) {
  const QPoint at = centre(2).toPoint();
  QTest::mousePress(grid.get(), Qt::LeftButton, {}, at);
  QTest::mouseMove(grid.get(), at + QPoint(30, 0));
  // Longer than the 520 ms that suffice for the second press below, so only the early move can
  // have kept the card down.
  advance(600);
  EXPECT_EQ(grid->dragIndex(), -1);
  QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, at + QPoint(30, 0));

  QTest::mousePress(grid.get(), Qt::LeftButton, {}, at);
  advance(520);
  EXPECT_EQ(grid->dragIndex(), 2);
  QTest::mouseMove(grid.get(), centre(0).toPoint());
  advance(320);
  EXPECT_EQ(grid->order(), (std::vector<int>{2, 0, 1, 3, 4}));
  QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, centre(0).toPoint());
  advance(3000);
  EXPECT_EQ(keys(), (QStringList{"c", "a", "b", "d", "e"}));
}

TEST_F(SuperGridTest, WobbleStaysWithinItsAmplitude) {
  for (int frame = 0; frame < 20; ++frame) {
    frameClock().advance(16);
    for (int i = 0; i < 5; ++i) EXPECT_LE(std::abs(grid->shakeAngle(i)), 0.012 + 1e-12);
  }
  // The bound above also holds for cards that stand still, so a second run looks for the largest
  // angle and wants more than 0.00756.
  double largest = 0;
  for (int frame = 0; frame < 20; ++frame) {
    frameClock().advance(16);
    largest = std::max(largest, std::abs(grid->shakeAngle(0)));
  }
  EXPECT_GT(largest, 0.012 * 0.7 * 0.9) << "the cards do not wobble";
}

// Cards at their own height: a card of a fixed height, a card with a layout
// around a label, and one under each.
class SuperGridOwnHeightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    fixed = new QLabel(QStringLiteral("fixed"));
    // Nothing else sets this label's height, so both the 50 expected at first and the scaled
    // height later come from this callback.
    onThemeChanged(fixed, [this] { fixed->setFixedHeight(theme().apInt(kSuperGridFixedCard)); });
    grown = new QLabel(QStringLiteral("grown"));
    auto* holder = new QWidget();
    (new QVBoxLayout(holder))->addWidget(grown);
    grown->setFixedHeight(kSuperGridFixedCard);
    // The first two cards have no row count and take the height of their child. The other two are
    // one cell high and serve as markers: their tops show whether the card above has changed.
    std::vector<SuperGridItem> items{{.key = "fixed", .child = fixed},
                                     {.key = "holder", .child = holder},
                                     {.key = "under-fixed", .mainAxisCellCount = 1, .child = new QLabel("a")},
                                     {.key = "under-holder", .mainAxisCellCount = 1, .child = new QLabel("b")}};
    grid = std::make_unique<SuperGrid>(std::move(items), GridSpacing{2, 16, 16}, [] {});
    grid->resize(216 + 8, 400);
    grid->show();
    (void)grid->grab();  // painted once, as a shown grid is
  }
  void TearDown() override {
    grid.reset();
    // The theme outlives the test, so the scale is put back, once the grid is gone and cannot
    // react to it.
    theme().setTextScale(1.0);
  }
  static constexpr int kSuperGridFixedCard = 50;
  QLabel* fixed = nullptr;
  QLabel* grown = nullptr;
  std::unique_ptr<SuperGrid> grid;
};

TEST_F(SuperGridOwnHeightTest, CardsBelowFollowAHeightThatChanges) {
  // The label inside the fixed card asks for less: the card's fixed height holds.
  EXPECT_EQ(grid->itemRect(0).height(), kSuperGridFixedCard);
  // These are QRectF, whose bottom() is top plus height without the off-by-one of QRect, so the
  // difference is exactly the spacing.
  EXPECT_EQ(grid->itemRect(2).top(), grid->itemRect(0).bottom() + 16);

  theme().setTextScale(1.4);
  const double scaled = theme().apInt(kSuperGridFixedCard);
  // The new height reaches the grid through the event loop, which stepping the manual clock would
  // not run.
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->itemRect(0).height() == scaled; }, 5000))
      << "a card's height in the new text scale";
  EXPECT_EQ(grid->itemRect(2).top(), grid->itemRect(0).bottom() + 16) << "the card below moves with it";

  // Measured rather than written out, because the holder adds its layout's margins and these
  // depend on the style. Doubling the label's height must add exactly 50 to whatever it was.
  const double before = grid->itemRect(1).height();
  grown->setFixedHeight(2 * kSuperGridFixedCard);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->itemRect(1).height() == before + kSuperGridFixedCard; }, 5000))
      << "a hidden card whose content grew";
  EXPECT_EQ(grid->itemRect(3).top(), grid->itemRect(1).bottom() + 16);
}

}  // namespace

namespace {

TEST(SuperGridScrollTest, DraggingPastTheViewTopScrollsOnlyInsideAScrollingView) {
  frameClock().setManual(true);
  std::vector<SuperGridItem> items;
  for (int i = 0; i < 8; ++i) {
    items.push_back({.key = QString::number(i),
                     .crossAxisCellCount = 1,
                     .mainAxisCellCount = 1,
                     .child = new QLabel(QString::number(i))});
  }
  QScrollArea area;
  auto* grid = new SuperGrid(std::move(items),
                             {.columns = 2, .mainAxisSpacing = 16, .crossAxisSpacing = 16}, [] {});
  grid->resize(224, grid->heightForWidth(224));
  // The scroll area takes ownership of the grid, hence the plain pointer.
  area.setWidget(grid);
  area.resize(260, 150);
  area.show();
  // Set after show(), because setValue() clamps to the bar's range and that is only right once the
  // area is laid out.
  area.verticalScrollBar()->setValue(100);
  ASSERT_EQ(area.verticalScrollBar()->value(), 100);

  const QPointF start = grid->itemRect(2).center();  // the second row, inside the view
  grid->beginDrag(2, start);
  // The card's centre is at y 174 and the view starts at 100, so 80 further up is 94, just above
  // the view's top. This one move scrolls by 40.
  grid->moveDrag(start - QPointF(0, 80));
  EXPECT_EQ(area.verticalScrollBar()->value(), 60) << "scrolls by at most its velocity per step";
  grid->endDrag(start - QPointF(0, 80));
  // Lets the drop flight finish before a second grid starts on the same clock.
  frameClock().pump(3000);

  // The same drag without a scrolling view around the grid moves nothing else.
  SuperGrid alone(
      {{.key = "a", .crossAxisCellCount = 1, .mainAxisCellCount = 1, .child = new QLabel("a")}},
      {.columns = 2}, [] {});
  alone.resize(224, 200);
  alone.show();
  alone.beginDrag(0, alone.itemRect(0).center());
  alone.moveDrag(alone.itemRect(0).center() - QPointF(0, 300));
  alone.endDrag(alone.itemRect(0).center());
  frameClock().pump(3000);
  EXPECT_EQ(alone.currentKeys(), QStringList{"a"});
}

}  // namespace
