/*
 * Checks the timing and geometry of a row that grows into a page, the boxes that animate a change
 * of child, the placement of cells in a staggered grid, and the themed pictures of empty states.
 * The formulas behind them are tested through static or free functions with tables of numbers, the
 * widgets by showing them and reading their state. Animated tests step a manual frame clock, while
 * tests of layout changes wait on the real event loop, because Qt delivers layout requests as
 * posted events.
 */
#include <QScrollBar>
#include "widgets/motion/curves.h"
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "fixture.h"
#include "widgets/empty/null_status.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/staggered/grid.h"
#include "widgets/theme/parts_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/open_container.h"
#include "widgets/transition/transition_boxes.h"

namespace {

// The whole transition takes 300 ms and t is the share of it. Opening, the page fades in linearly
// from t 0.2 to 0.4: at 90 ms the opacity is (90 - 60) / 60 = 0.5.
TEST(OpenContainerTiming, PageFadesInBetween60And120Ms) {
  const struct {
    double ms;
    double opacity;
  } opening[] = {{0, 0}, {59, 0}, {60, 0}, {90, 0.5}, {120, 1}, {200, 1}, {300, 1}};
  for (const auto& c : opening) {
    EXPECT_NEAR(OpenContainer::openOpacity(c.ms / 300, false), c.opacity, 1e-9) << c.ms;
  }
  // Closing (t runs from 1 to 0): opaque for the first 20 % of the time, gone after 40 %.
  const struct {
    double elapsed;
    double opacity;
  } closing[] = {{0, 1}, {60, 1}, {90, 0.5}, {120, 0}, {300, 0}};
  for (const auto& c : closing) {
    // Closing counts t down, so 90 ms after the start t is 0.7. The page is opaque down to t 0.8
    // and gone at 0.6, which puts 0.7 halfway.
    EXPECT_NEAR(OpenContainer::openOpacity(1 - c.elapsed / 300, true), c.opacity, 1e-9) << c.elapsed;
  }
}

// Puts an OpenContainer around the fourth row of a long scrolling list. The page it opens is a
// single button that closes with the text "picked" when clicked.
class ContainerTest : public PartsTest {
 protected:
  QScrollArea* scroll = nullptr;
  QLabel* row = nullptr;
  OpenContainer* container = nullptr;
  std::vector<QString> results;

  void build() {
    scroll = new QScrollArea();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    // Thirty rows of 40 make at least 1200 px, enough to scroll. The row used is near the top but
    // not at it, so it can move up by 60 and still be in view.
    for (int i = 0; i < 30; ++i) {
      auto* label = new QLabel(QStringLiteral("row %1").arg(i));
      label->setFixedHeight(40);
      column->addWidget(label);
      if (i == 3) row = label;
    }
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    setRoot(scroll);
    container = new OpenContainer(
        row,
        [](OpenContainer::Close close) {
          auto* page = new QPushButton(QStringLiteral("page"));
          QObject::connect(page, &QPushButton::clicked, [close] { close(QStringLiteral("picked")); });
          return page;
        },
        [this](const std::any& r) {
          // The result comes as std::any and is recorded only if it holds a QString. A page
          // dismissed without a result therefore leaves results empty, which the tests rely on.
          if (auto s = resultAs<QString>(r)) results.push_back(*s);
        });
  }
};

TEST_F(ContainerTest, GrowsIntoThePageAndGivesItsResult) {
  build();
  container->open();
  // The ends of the way are fixed: value 0 gives the row's own rectangle, value 1 the whole
  // navigator.
  EXPECT_EQ(container->containerRect(0), QRectF(container->closedRect()));
  frameClock().pump(300);
  settle();
  EXPECT_TRUE(container->controller()->isCompleted());
  EXPECT_EQ(container->containerRect(1), QRectF(navigator->rect()));
  auto* page = top<QPushButton>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible()) << "at rest the live page shows";
  click(page);
  settle();
  EXPECT_EQ(results, std::vector<QString>{QStringLiteral("picked")});
  EXPECT_FALSE(container->isOpen());
  EXPECT_EQ(navigator->depth(), 1);
  // The layer that draws the transition must be gone once the container has closed, or it would
  // stay on top of the list.
  EXPECT_EQ(container->layer(), nullptr);
}

TEST_F(ContainerTest, BackHalfwayShrinksAlongThePlainCurve) {
  build();
  container->open();
  // Half of the 300 ms. The asserts below make sure that the way back starts well away from both
  // ends.
  frameClock().pump(150);
  const double reached = container->controller()->value();
  ASSERT_GT(reached, 0.3);
  ASSERT_LT(reached, 0.7);
  navigator->handleBack();
  QCoreApplication::processEvents();
  EXPECT_TRUE(container->isInterrupted());
  // Taken at the value where the motion turned, so a jump in the rectangle at that moment would
  // show up in its width.
  const QRectF now = container->containerRect(reached);
  // The plain curve: the same rectangle as on the way there at this value.
  const double c = Curves::fastOutSlowIn.transform(reached);
  EXPECT_NEAR(now.width(), lerp(container->closedRect().width(), navigator->width(), c), 1e-6);
  frameClock().advance(16);
  EXPECT_LT(container->controller()->value(), reached) << "reverses from where it is";
  settle(400);
  EXPECT_TRUE(results.empty()) << "dismissed: no result";
  EXPECT_EQ(container->layer(), nullptr);
}

TEST_F(ContainerTest, ClosesIntoTheRowsNewPlaceAfterAScroll) {
  build();
  container->open();
  settle(400);
  // Read while the page is open, before the list beneath it scrolls, to have a place to compare
  // with.
  const QRect before = container->closedRect();
  scroll->verticalScrollBar()->setValue(60);
  auto* page = top<QPushButton>();
  ASSERT_NE(page, nullptr);
  click(page);
  QCoreApplication::processEvents();
  frameClock().advance(16);
  QCoreApplication::processEvents();
  // The row's place is measured again on closing. Had the rectangle from the opening been kept,
  // the page would shrink into a spot 60 px below the row.
  EXPECT_EQ(container->closedRect().top(), before.top() - 60);
  settle(400);
}

TEST_F(ContainerTest, WindowClosedWhileGrowingIsSafe) {
  build();
  container->open();
  frameClock().pump(100);
  // The navigator (and the transition layer with it) goes first.
  navigator.reset();
  settle();
  SUCCEED();
}

// The key, not the widget, decides: the second label is a new object with the same key and simply
// takes the place of the first. Only the change from "a" to "b" starts a transition, which must be
// over after 320 ms for all three kinds.
TEST(SwitcherBoxes, EqualKeysDoNotAnimateNewKeysDo) {
  frameClock().setManual(true);
  for (auto kind : {SwitcherBox::Kind::fadeThrough, SwitcherBox::Kind::fadeRotationScale, SwitcherBox::Kind::fadeScale}) {
    SwitcherBox box(kind, Qt::AlignCenter);
    box.resize(100, 40);
    box.show();
    box.setChild(new QLabel(QStringLiteral("120 ms")), QStringLiteral("a"));
    EXPECT_FALSE(box.isAnimating()) << "the first child just shows";
    box.setChild(new QLabel(QStringLiteral("120 ms")), QStringLiteral("a"));
    EXPECT_FALSE(box.isAnimating()) << "same key: no animation";
    box.setChild(new QLabel(QStringLiteral("80 ms")), QStringLiteral("b"));
    EXPECT_TRUE(box.isAnimating());
    frameClock().pump(320);
    EXPECT_FALSE(box.isAnimating());
    EXPECT_TRUE(box.child()->isVisible());
    // The ends of every transition are the identity for the new child.
    EXPECT_TRUE(SwitcherBox::incoming(kind, 1).isIdentity());
  }
  EXPECT_EQ(SwitcherBox::incoming(SwitcherBox::Kind::fadeThrough, 0).scale, 0.92);
  EXPECT_EQ(SwitcherBox::incoming(SwitcherBox::Kind::fadeScale, 0).scale, 0.4);
}

// A child that grows makes the box grow in its parent's layout, and back.
TEST(SwitcherBoxes, ChildSizeChangesReachTheParentLayout) {
  frameClock().setManual(true);
  QWidget parent;
  auto* column = new QVBoxLayout(&parent);
  auto* box = new FadeThroughBox();
  column->addWidget(box);
  // The stretch takes up the spare height. Without it the box would fill the parent's 400 px from
  // the start, and a change in the child's height would not show.
  column->addStretch(1);
  parent.resize(300, 400);
  auto* label = new QLabel(QStringLiteral("one line"));
  box->setChild(label, QStringLiteral("ip"));
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // Measured rather than assumed, since the height of a line depends on the font.
  const int oneLine = box->height();
  ASSERT_GT(oneLine, 0);
  label->setText(QStringLiteral("one\ntwo\nthree\nfour"));
  // Four lines must give at least three times the height of one, which leaves room for margins and
  // line spacing. The wait runs the event loop until the posted layout requests have gone from the
  // child up to the parent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->height() >= 3 * oneLine; }, 5000))
      << "the box kept its old height";
  EXPECT_GE(label->height(), label->sizeHint().height()) << "the child was not placed again";
  label->setText(QStringLiteral("one line"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->height() == oneLine; }, 5000)) << "the box did not shrink";
}

// The entrance begins at the first show with scale 0.7 and reaches full opacity by 0.3 of the way.
// Hiding and showing again must not start it a second time.
TEST(SwitcherBoxes, EnterBoxPlaysOnceAndNeverReplays) {
  frameClock().setManual(true);
  QWidget parent;
  auto* box = new FadeScaleEnterBox(new QLabel(QStringLiteral("card")), &parent);
  parent.resize(200, 100);
  box->resize(200, 100);
  parent.show();
  EXPECT_TRUE(box->controller()->isAnimating());
  EXPECT_EQ(FadeScaleEnterBox::transformAt(0).scale, 0.7);
  EXPECT_EQ(FadeScaleEnterBox::transformAt(0.3).opacity, 1);
  frameClock().pump(320);
  EXPECT_TRUE(box->transform().isIdentity());
  box->hide();
  box->show();
  EXPECT_FALSE(box->controller()->isAnimating()) << "shown again: no replay";
  EXPECT_TRUE(box->transform().isIdentity());
}

// A child of a fixed height, for grid cases.
GridChildSpec child(std::optional<int> cross, std::optional<int> main, double ownHeight = 0) {
  return {cross, main, [ownHeight](double) { return ownHeight; }};
}

TEST(GridPlacementTest, TableOfSizesAndColumns) {
  {
    // Without spacing the cells are 72 / 2 = 36 wide and just as high. The first child is two
    // cells high in column 0, so the other two stack up in column 1 beside it.
    const auto p = placeGrid({child(1, 2), child(1, 1), child(1, 1)}, 72, 2, 0, 0);
    ASSERT_EQ(p.rects.size(), 3u);
    EXPECT_EQ(p.rects[0], QRectF(0, 0, 36, 72));
    EXPECT_EQ(p.rects[1], QRectF(36, 0, 36, 36));
    EXPECT_EQ(p.rects[2], QRectF(36, 36, 36, 36));
    EXPECT_EQ(p.wanted.height(), 72);
  }
  {
    // A column's stride is (800 + 16) / 8 = 102, its cell and the gap after it. Four columns are 4
    // * 102 - 16 = 392 wide, eight are 800, and one cell down is 102 - 16 = 86 high.
    const auto p = placeGrid({child(4, 1), child(8, 1), child(12, 1)}, 800, 8, 16, 16);
    EXPECT_EQ(p.rects[0].width(), 392);
    EXPECT_EQ(p.rects[1].width(), 800);
    EXPECT_EQ(p.rects[2].width(), 800) << "span 12 clamped to 8";
    EXPECT_EQ(p.rects[0].height(), 102 - 16) << "cells use the column stride";
  }
  {
    const auto p = placeGrid({child(std::nullopt, std::nullopt, 50)}, 300, 3, 10, 10);
    EXPECT_EQ(p.rects[0].width(), (300 + 10) / 3.0 - 10) << "no counts: one column at its own height";
    EXPECT_EQ(p.rects[0].height(), 50);
  }
  // The height is the end of the lowest child less one trailing gap. With no child that is 0 - 10,
  // so a caller has to be ready for a negative height.
  const auto empty = placeGrid({}, 300, 3, 10, 10);
  EXPECT_EQ(empty.wanted.height(), -10) << "an empty grid wants −mainAxisSpacing";
}

// An item goes to the lowest top at which enough neighbouring columns are free, and the leftmost
// such run wins. Differences of 0.5 and of 2 are within the tolerance: {10, 10.5, 30} with span 2
// gives top 10, overlapping the second column by 0.5, and {40, 12, 10} with span 1 stays in column
// 1.
TEST(GridPlacementTest, OriginToleranceAndTieBreaks) {
  const struct {
    std::vector<double> heights;
    int span;
    int column;
    double top;
    const char* fault;
  } cases[] = {
      {{10, 10.5, 30}, 2, 0, 10, "0.5 higher neighbour counts as free (overlap below epsilon)"},
      {{10, 40, 12}, 1, 0, 10, "the lowest column"},
      {{40, 12, 10}, 1, 1, 12, "10 is not lower than 12 by epsilon: the earlier column wins"},
      {{0, 0, 0, 0}, 4, 0, 0, "the whole width"},
      {{30, 0, 0, 20}, 2, 1, 0, "leftmost free run"},
      {{0, 30, 0, 0}, 2, 2, 0, "a higher column breaks the run"},
      {{5, 9, 1}, 3, 0, 9, "all columns: the highest of them"},
  };
  for (const auto& c : cases) {
    const GridOrigin o = gridOrigin(c.heights, c.span);
    EXPECT_EQ(o.column, c.column) << c.fault;
    EXPECT_EQ(o.top, c.top) << c.fault;
  }
}

TEST(GridWidgetTest, CountsChangeRelayoutsAndSameCountsDoNot) {
  Grid grid(2);
  grid.resize(200, 400);
  auto* a = new GridItem(new QLabel(QStringLiteral("a")), 1, 1);
  auto* b = new GridItem(new QLabel(QStringLiteral("b")), 1, 1);
  grid.addItem(a);
  grid.addItem(b);
  grid.show();
  // Two columns in a width of 200 give square cells of 100, so the two items stand side by side.
  EXPECT_EQ(b->geometry(), QRect(100, 0, 100, 100));
  const int layouts = grid.layoutCount();
  b->setCounts(1, 1);
  EXPECT_EQ(grid.layoutCount(), layouts) << "identical counts cause no work";
  // The first item now fills the whole first line, which pushes the second down to the left end of
  // the next one.
  a->setCounts(2, 1);
  EXPECT_GT(grid.layoutCount(), layouts);
  EXPECT_EQ(b->geometry(), QRect(0, 100, 100, 100));
  EXPECT_EQ(a->toString(), QStringLiteral("crossAxisCellCount=2; mainAxisCellCount=1;"));
  // An item without a main-axis count prints null there. It can be made without a child.
  EXPECT_EQ(GridItem(nullptr, 1).toString(), QStringLiteral("crossAxisCellCount=1; mainAxisCellCount=null;"));
}

TEST(GridWidgetTest, ACardKeepsItsFixedHeightAndTheCardsBelowFollowIt) {
  constexpr int kGridCardHeight = 60;
  // The stride is (210 + 10) / 2 = 110, so a cell is 100 wide.
  Grid grid(2, 10, 10);
  grid.resize(210, 400);
  // Its layout asks for a label's height; the card is higher.
  auto* card = new QWidget();
  (new QVBoxLayout(card))->addWidget(new QLabel(QStringLiteral("a")));
  card->setFixedHeight(kGridCardHeight);
  auto* top = new GridItem(card, 1);
  auto* below = new GridItem(new QLabel(QStringLiteral("b")), 1, 1);
  grid.addItem(top);
  // Two cells high, this one fills column 1 down to 2 * 110 - 10 = 210. Column 0 ends sooner, so
  // the next item lands beneath the card, where its place depends on the card's height.
  grid.addItem(new GridItem(new QLabel(QStringLiteral("c")), 1, 2));
  grid.addItem(below);
  grid.show();
  EXPECT_EQ(top->height(), kGridCardHeight);
  EXPECT_EQ(below->geometry(), QRect(0, kGridCardHeight + 10, 100, 100));

  card->setFixedHeight(2 * kGridCardHeight);
  // The new fixed height reaches the grid through posted events, so the place is awaited rather
  // than read at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return below->y() == 2 * kGridCardHeight + 10; }, 5000))
      << "a card that grew while shown must push the card below it down";
  EXPECT_EQ(top->height(), 2 * kGridCardHeight);
  // The left column now ends at 120 + 10 + 100 = 230, past the 210 of the right one, so it sets
  // the grid's height.
  EXPECT_EQ(grid.heightForWidth(210), 2 * kGridCardHeight + 10 + 100);

  // A change made while the grid is hidden shows once it is shown again.
  grid.hide();
  card->setFixedHeight(kGridCardHeight);
  grid.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return below->y() == kGridCardHeight + 10; }, 5000));
}

TEST(EmptyStateTest, ThemeColoursReplaceExactLiterals) {
  ColorScheme scheme;
  scheme.secondaryContainer = QColor(0x11, 0x22, 0x33);
  scheme.primary = QColor(0xAA, 0xBB, 0xCC);
  scheme.surface = QColor(0x01, 0x02, 0x03);
  scheme.outlineVariant = QColor(0xFE, 0xDC, 0xBA);
  // Each of the four literals stands for one colour of the scheme. The match is by exact text,
  // upper case included, and the replacement is written in lower case as QColor::name() gives it.
  const QByteArray svg = R"(<a fill="#E8DEF8"/><b fill="#6750A4"/><c fill="#FDF7FF"/><d fill="#C4C7C5"/><e fill="#6750a4"/>)";
  EXPECT_EQ(themeSvg(svg, scheme),
            QByteArray(R"(<a fill="#112233"/><b fill="#aabbcc"/><c fill="#010203"/><d fill="#fedcba"/><e fill="#6750a4"/>)"))
      << "lower-case literals stay";
}

// Every page's picture stands on the same muted disc, the logs' too.
TEST(EmptyStateTest, EveryPictureStandsOnTheMutedContainerColour) {
  for (auto kind : {EmptyIllustration::log, EmptyIllustration::proxy, EmptyIllustration::data, EmptyIllustration::profile,
                    EmptyIllustration::script, EmptyIllustration::rule, EmptyIllustration::connection}) {
    IllustrationView view(kind);
    // Sized to the picture, so that the share of pixels counted below refers to the picture itself
    // and not to empty space around it.
    view.resize(view.picture()->sizeHint());
    const QImage shot = view.grab().toImage();
    int muted = 0;
    int bright = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        // The mask drops the alpha byte, so only the colour is compared.
        const QRgb pixel = shot.pixel(x, y) & RGB_MASK;
        muted += pixel == (theme().scheme().secondaryContainer.rgb() & RGB_MASK);
        bright += pixel == (theme().scheme().primaryContainer.rgb() & RGB_MASK);
      }
    }
    // The disc must cover more than a tenth of the shot. The limit comes from the shot's own size,
    // so it also holds when the screen's pixel ratio is not 1.
    EXPECT_GT(muted, shot.width() * shot.height() / 10) << illustrationSpec(kind).asset.toStdString();
    EXPECT_EQ(bright, 0) << illustrationSpec(kind).asset.toStdString();
  }
}

TEST(EmptyStateTest, EveryPictureLoadsAndFollowsTheTheme) {
  for (auto kind : {EmptyIllustration::log, EmptyIllustration::proxy, EmptyIllustration::data, EmptyIllustration::profile,
                    EmptyIllustration::script, EmptyIllustration::rule, EmptyIllustration::connection}) {
    NullStatus status(QStringLiteral("No data"), kind);
    ThemeAwareSvg* picture = status.illustration()->picture();
    EXPECT_FALSE(picture->hasFailed()) << illustrationSpec(kind).asset.toStdString();
    EXPECT_TRUE(picture->themedText().contains(theme().scheme().primary.name().toLatin1()));
    const auto before = picture->themedText();
    // The theme is shared, so the brightness is switched back at the end of the pass and the next
    // picture starts from the same colours. The new text is expected right after the switch,
    // without running the event loop.
    theme().setBrightness(theme().isDark() ? Brightness::light : Brightness::dark);
    EXPECT_NE(picture->themedText(), before) << "a theme change redraws in the new colours";
    theme().setBrightness(theme().isDark() ? Brightness::light : Brightness::dark);
  }
  // A path with nothing behind it must be reported as a failure, which shows that the checks for
  // hasFailed() above can fail at all.
  ThemeAwareSvg missing(QStringLiteral(":/assets/images/empty/none.svg"));
  EXPECT_TRUE(missing.hasFailed());
  EXPECT_EQ(NullStatus(QStringLiteral("x"), EmptyIllustration::data).illustration()->size(), QSize(200, 200));
}

}  // namespace

namespace {

// The picture and the label sit a quarter of the way from the centre to the top,
// the label as tall as its wrapped text; a status laid out or restyled while
// hidden is placed when it is shown.
TEST(EmptyStateTest, PlacesThePictureAndLabelOnceShown) {
  const auto expectPlaced = [](const NullStatus& status) {
    const QSize picture = status.illustration()->size();
    const int labelHeight = status.label()->heightForWidth(status.width());
    // Centring would leave half of the free height above the picture; this takes three quarters of
    // that half. With 300 px free the top is 150 * 0.75 = 112.5, rounded to 113.
    const int top = qRound((status.height() - picture.height() - parts::kEmptyGap - labelHeight) / 2.0 * 0.75);
    EXPECT_EQ(status.illustration()->pos(), QPoint((status.width() - picture.width()) / 2, top));
    // The label spans the full width, so its height has to be worked out for exactly that width,
    // as its text wraps.
    EXPECT_EQ(status.label()->geometry(), QRect(0, top + picture.height() + parts::kEmptyGap, status.width(), labelHeight));
  };
  NullStatus status(QStringLiteral("仪表盘 and a label long enough to wrap over two lines"), EmptyIllustration::data);
  status.resize(300, 600);
  status.show();
  expectPlaced(status);

  status.hide();
  // Both the size and the text scale change while the status is hidden, and each alters how the
  // label wraps. Placement from the first show would be wrong in both respects.
  status.resize(260, 500);
  theme().setTextScale(1.5);
  status.show();
  expectPlaced(status);
  EXPECT_GT(status.label()->height(), QFontMetrics(status.label()->font()).height()) << "the label wraps";

  // This time the scale changes while the status is visible, so the new placement must be there as
  // soon as the call returns. It also puts the shared theme back to the normal scale.
  theme().setTextScale(1.0);
  expectPlaced(status);
}

}  // namespace
