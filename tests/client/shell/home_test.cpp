/*
 * Drives the home page through its navigation buttons and through the state cells it listens to,
 * then checks which page is shown. The view size cell decides between side bar and bottom bar, and
 * the page label cell carries the chosen page in both directions: a click writes it and an outside
 * change is followed if the table has the label. The tests also cover which pages survive a
 * switch, when a change slides, how Escape and back requests unwind a page's navigator, and the
 * painted look of rows and text. Those that need animation step the shared frame clock by hand and
 * release it at the end.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QTest>

#include <QLabel>

#include "pages/home/home_page.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "widgets/empty/null_status.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

class HomeTest : public StateTest {};

// Button texts in order, the checked one marked with a star, so one comparison covers both the
// labels and the selection.
QStringList labels(const HomePage& home) {
  QStringList out;
  for (auto* b : home.buttons()) out << b->text() + (b->isChecked() ? "*" : "");
  return out;
}

// No label is set here, and the page still falls back to the first entry with its button checked,
// rather than showing nothing.
TEST_F(HomeTest, StartsOnTheFirstPageWhenTheLabelIsNotInTheTable) {
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.resize(1000, 700);
  home.show();
  EXPECT_EQ(home.shownLabel(), PageLabel::home);
  EXPECT_TRUE(home.sideNavigation()->isVisible());
  EXPECT_FALSE(home.bottomBar()->isVisible());
  ASSERT_EQ(home.buttons().size(), 3u);
  EXPECT_TRUE(home.buttons()[0]->isChecked());
}

TEST_F(HomeTest, KeptPagesKeepTheirStateAndTheHomePageIsRebuilt) {
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.show();
  // A QPointer turns null when its widget is deleted, which tells a rebuilt page from a kept one.
  QPointer<QWidget> first = home.shownPage();
  home.buttons()[1]->click();
  EXPECT_EQ(home.shownLabel(), PageLabel::plans);
  QPointer<QWidget> plans = home.shownPage();
  home.buttons()[2]->click();
  EXPECT_EQ(home.shownLabel(), PageLabel::profile);
  home.buttons()[1]->click();
  // The same widget as on the first visit, not a new one of the same kind.
  EXPECT_EQ(home.shownPage(), plans.data());
  home.buttons()[0]->click();
  // No event loop runs here, so deferred deletions have to be delivered by hand before the old
  // home page is really gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the home page is not kept";
  EXPECT_EQ(home.shownLabel(), PageLabel::home);
  // A label no entry has leaves the page where it is.
  currentPageLabelProvider().set(PageLabel::proxies);
  EXPECT_EQ(home.shownLabel(), PageLabel::home);
}

TEST_F(HomeTest, NarrowWindowsNavigateFromTheBarWithFixedLabels) {
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.show();
  home.buttons()[1]->click();
  QPointer<QWidget> plans = home.shownPage();
  // Crosses the breakpoint with the page already built, so the two bars swap while it is in use.
  viewSizeProvider().set(QSizeF(500, 700));
  EXPECT_FALSE(home.sideNavigation()->isVisible());
  EXPECT_TRUE(home.bottomBar()->isVisible());
  EXPECT_EQ(labels(home), QStringList({"仪表盘", "套餐商城*", "用户中心"}));
  EXPECT_EQ(home.shownPage(), plans.data()) << "crossing 600 px keeps the page";
  home.buttons()[2]->click();
  EXPECT_EQ(home.shownLabel(), PageLabel::profile);
  // The click must reach the shared cell as well, since the page's own state alone would leave
  // other readers of the label behind.
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::profile);
}

// The bar's buttons by keys: Return, Enter and Space each choose their page.
TEST_F(HomeTest, TheBarsButtonsChooseTheirPageByKeys) {
  viewSizeProvider().set(QSizeF(500, 700));
  HomePage home;
  home.show();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    // Starts from the home page each round, so the change to the profile page can come only from
    // the key under test.
    home.buttons()[0]->click();
    ASSERT_EQ(home.shownLabel(), PageLabel::home);
    QTest::keyClick(home.buttons()[2], key);
    EXPECT_EQ(home.shownLabel(), PageLabel::profile) << QKeySequence(key).toString().toStdString();
  }
}

TEST_F(HomeTest, PageChangesSlideOnlyInTheMobileViewWithTheSettingOn) {
  frameClock().setManual(true);
  struct Case {
    const char* what;
    double width;
    bool animate;
    bool slides;
  };
  const Case cases[] = {
      {"mobile, setting on: slides", 500, true, true},
      {"mobile, setting off: jumps", 500, false, false},
      {"desktop, setting on: jumps", 1000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cell outlives the page of the previous case, which left it on another label. Starting on
    // the profile page would make the click below change nothing, and no slide could run.
    currentPageLabelProvider().set(PageLabel::dashboard);
    appSettingProvider().update([&](AppSettingProps p) {
      p.isAnimateToPage = c.animate;
      return p;
    });
    // The width alone picks the view: 500 is mobile, 1000 is desktop.
    viewSizeProvider().set(QSizeF(c.width, 700));
    HomePage home;
    home.resize(static_cast<int>(c.width), 700);
    home.show();
    home.buttons()[2]->click();
    EXPECT_EQ(home.shownLabel(), PageLabel::profile) << "the live page changes at once";
    EXPECT_EQ(home.slide()->isRunning(), c.slides);
    // The rest follows a running slide, so the two jumping cases end here.
    if (!c.slides) continue;
    // Two steps of 150 cover the whole slide: the first lands at half its time, the second
    // finishes it.
    frameClock().advance(150);
    const double mid = home.slide()->progress();
    EXPECT_GT(mid, 0.5) << "eased out: more than half-way at half the time";
    EXPECT_LT(mid, 1.0);
    frameClock().advance(150);
    EXPECT_FALSE(home.slide()->isRunning());
    // A label no entry has does not move the page.
    currentPageLabelProvider().set(PageLabel::proxies);
    EXPECT_FALSE(home.slide()->isRunning());
  }
  frameClock().setManual(false);
}

TEST_F(HomeTest, BackClosesThePageRouteFirstAndEscapeNeverLeavesTheWindow) {
  viewSizeProvider().set(QSizeF(1000, 700));
  int closePaths = 0;
  // The counter takes the place of the window's close path, so reaching it can be checked without
  // closing anything.
  HomePage home([&] { ++closePaths; });
  home.show();
  home.buttons()[1]->click();
  Navigator* plans = home.pageNavigator(PageLabel::plans);
  ASSERT_NE(plans, nullptr);
  EXPECT_EQ(Navigator::of(home.shownPage()), plans) << "each page sits in its own navigator";
  EXPECT_NE(home.pageNavigator(PageLabel::home), plans);

  // Escape closes the page's route, and at the page's root does nothing.
  plans->pushRoute(new QWidget, PageTransition::none);
  QTest::keyClick(&home, Qt::Key_Escape);
  // Depth 1 is the page's root alone; the push made it 2 and Escape took the route off again.
  EXPECT_EQ(plans->depth(), 1);
  QTest::keyClick(&home, Qt::Key_Escape);
  EXPECT_EQ(closePaths, 0);

  // A back request: the route first, then the close path.
  plans->pushRoute(new QWidget, PageTransition::none);
  home.back();
  EXPECT_EQ(plans->depth(), 1);
  EXPECT_EQ(closePaths, 0);
  // With no route left to close, this second request falls through to the close path.
  home.back();
  EXPECT_EQ(closePaths, 1);
  // Switching away and back keeps the kept page's navigator.
  home.buttons()[2]->click();
  home.buttons()[1]->click();
  EXPECT_EQ(home.pageNavigator(PageLabel::plans), plans);
}

// Which side-bar rows show the dark pill of the selected one, read from their pixels.
std::vector<bool> pillsShown(const HomePage& home) {
  std::vector<bool> shown;
  for (auto* row : home.buttons()) {
    // Renders the row as it is painted, so the check sees the pill itself and not just the
    // button's checked state.
    const QImage picture = row->grab().toImage();
    // Near the row's right end, clear of its text: the dark pill (under any
    // hover or focus veil), or the light side bar.
    const QColor pixel = picture.pixelColor(picture.width() - 8, 6);
    // Lightness runs from 0 to 255, so values below 128 are the darker half: the pill counts as
    // shown, the light side bar does not.
    shown.push_back(pixel.lightness() < 128);
  }
  return shown;
}

// A press on a side-bar row, by mouse, Space or Return, selects its page; a
// press on the row already selected keeps it selected (its pill stays).
TEST_F(HomeTest, ASideBarRowPressSelectsAndNeverUnselects) {
  frameClock().setManual(true);
  viewSizeProvider().set(QSizeF(1000, 700));
  HomePage home;
  home.resize(1000, 700);
  home.show();
  // Moves the animations on before pixels are read, so that a row is not sampled half-way through
  // a change of colour.
  const auto settle = [] { frameClock().pump(400); };
  settle();
  ASSERT_EQ(pillsShown(home), (std::vector<bool>{true, false, false}));
  const std::vector<std::pair<const char*, std::function<void(QAbstractButton*)>>> presses{
      {"mouse", [](QAbstractButton* row) { QTest::mouseClick(row, Qt::LeftButton); }},
      {"Space", [](QAbstractButton* row) { QTest::keyClick(row, Qt::Key_Space); }},
      {"Return", [](QAbstractButton* row) { QTest::keyClick(row, Qt::Key_Return); }},
  };
  // The steps end on the home row, where they began, so the next way of pressing starts from the
  // same selection.
  for (const auto& [how, press] : presses) {
    SCOPED_TRACE(how);
    press(home.buttons()[1]);
    settle();
    EXPECT_EQ(home.shownLabel(), PageLabel::plans);
    EXPECT_EQ(pillsShown(home), (std::vector<bool>{false, true, false}));
    // Again on the selected row: nothing changes.
    press(home.buttons()[1]);
    settle();
    EXPECT_EQ(home.shownLabel(), PageLabel::plans);
    EXPECT_EQ(pillsShown(home), (std::vector<bool>{false, true, false}));
    // Checks the button's own state beside the pixels, because a second press on a checkable
    // button would normally uncheck it.
    EXPECT_TRUE(home.buttons()[1]->isChecked());
    press(home.buttons()[0]);
    settle();
    EXPECT_EQ(home.shownLabel(), PageLabel::home);
    EXPECT_EQ(pillsShown(home), (std::vector<bool>{true, false, false}));
  }
  frameClock().setManual(false);
}

TEST_F(HomeTest, StandInPagesUseTheThemesTextColour) {
  viewSizeProvider().set(QSizeF(1000, 700));
  // Set before the page is built, so this first half tests the colour taken at construction.
  theme().setBrightness(Brightness::dark);
  HomePage home;
  home.show();
  auto* page = qobject_cast<NullStatus*>(home.shownPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->label()->text(), QStringLiteral("仪表盘"));
  const QColor text = page->label()->palette().color(QPalette::WindowText);
  EXPECT_GT(text.lightness(), 128) << "light text on the dark theme";
  // The page is already up, so here its label has to follow a change of theme without being
  // rebuilt.
  theme().setBrightness(Brightness::light);
  EXPECT_LT(page->label()->palette().color(QPalette::WindowText).lightness(), 128);
}

}  // namespace
