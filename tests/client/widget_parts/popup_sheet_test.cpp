/*
 * Checks where popups and sheets are placed, how they open, slide, drag and scroll, and what
 * result they hand back on closing. The placement maths is tested directly. The other tests mostly
 * show real widgets, send them clicks, drags, keys and wheel turns, and read the geometry back.
 * Animations run on a frame clock that the tests move by hand: checks after settle() look at the
 * end state, checks after a short advance look at the motion underway. A sheet's result lands in a
 * shared Outcome, which tells both whether the sheet has finished and with which value.
 */
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "dialog_sight.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "widgets/theme/theme.h"
#include "fixture.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/list/controls.h"
#include "widgets/popup/common_popup.h"
#include "widgets/sheet/sheets.h"
#include "widgets/transition/transition_boxes.h"

namespace {

// The wanted x is the point minus the popup's width, then held between 0 and area minus popup
// minus 16. For the point 790 that is 790 - 200 = 590, cut to 800 - 200 - 16 = 584. Vertically the
// popup starts at the point, with the limit 600 - 150 - 16 = 434. The gap of 16 applies to the
// right and bottom only; on the left and top the popup may touch the edge.
TEST(PopupPlacement, KeepsInsideTheAreaNearEveryEdge) {
  const QSize area(800, 600);
  const QSize popup(200, 150);
  const struct {
    QPoint point;
    QPoint expected;
    const char* fault;
  } cases[] = {
      {{400, 100}, {200, 100}, "room everywhere: the right edge at the point"},
      {{790, 100}, {584, 100}, "right edge: 16 from the window's right edge"},
      {{100, 100}, {0, 100}, "left edge: never past it"},
      {{400, 560}, {200, 434}, "bottom: moved up to end 16 above the bottom"},
      {{400, -30}, {200, 0}, "top: never past it"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overflowAwarePosition(c.point, popup, area), c.expected) << c.fault;
  }
  // Larger than the window on both axes (the clamp range is empty): it starts at
  // the top-left corner instead of being thrown off the window.
  EXPECT_EQ(overflowAwarePosition({790, 590}, QSize(900, 700), area), QPoint(0, 0));
  // The wanted x is 790 - 790 = 0, but the upper limit is 800 - 790 - 16 = -6, below the lower
  // limit 0. The lower limit has to win. std::clamp is undefined for such a reversed range, so the
  // order in which the two limits are applied matters.
  EXPECT_EQ(overflowAwarePosition({790, 10}, QSize(790, 100), area), QPoint(0, 10)) << "wider than room minus 16";
}

// Holds one popup box with a four-entry menu on an otherwise empty page. The actions add to ran in
// the order they run, so a test can tell which entry fired and also whether it had fired yet at a
// given moment.
class PopupTest : public PartsTest {
 protected:
  CommonPopupBox* box = nullptr;
  std::vector<QString> ran;

  // The tests address the entries by index, so their order counts: 0 has a plain action, 1 has
  // sub-entries, 2 has neither and must come out disabled, 3 is marked as danger. Adding or moving
  // an entry also changes the expected row and divider counts.
  void build(QPoint at) {
    auto* page = new QWidget();
    std::vector<PopupMenuItemData> items{
        {.label = QStringLiteral("Edit"), .onPressed = [this] { ran.push_back(QStringLiteral("edit")); },
         .icon = QStringLiteral("edit")},
        {.label = QStringLiteral("More"),
         .subItems = {{.label = QStringLiteral("Inner"), .onPressed = [this] { ran.push_back(QStringLiteral("inner")); }}}},
        {.label = QStringLiteral("Disabled")},
        {.label = QStringLiteral("Delete"), .onPressed = [this] { ran.push_back(QStringLiteral("delete")); }, .danger = true},
    };
    // The first builder makes the button and receives the function that opens the popup, the
    // second makes the menu. The entries are captured by value because the vector is local: the
    // menu builder must still have them after build() has returned.
    box = new CommonPopupBox(
        [](CommonPopupBox::Open open) {
          auto* button = new IconButton(Icons::more);
          // A zero offset, so the positions expected in the tests come from the box and its anchor
          // corner alone.
          QObject::connect(button, &QAbstractButton::clicked, [open] { open(QPoint()); });
          return button;
        },
        [items] { return new CommonPopupMenu(items); }, page);
    // The page has no layout, so nothing else would give the box a place and size; without these
    // two calls it would keep Qt's default geometry.
    box->move(at);
    box->resize(box->sizeHint());
    setRoot(page);
  }
  // The popup sits inside a host widget, and the host is what gets moved and sized, so positions
  // are read from it. Null while no popup is open, hence the asserts before its use.
  QWidget* popupHost() const { return box->popup() ? box->popup()->parentWidget() : nullptr; }
};

TEST_F(PopupTest, OpensAnchoredAndStaysInsideAtTheRightEdge) {
  build(QPoint(760, 10));
  click(box->target());
  settle();
  ASSERT_TRUE(box->isOpen());
  QWidget* host = popupHost();
  ASSERT_NE(host, nullptr);
  // QRect::right() is x + width - 1, so 1 is added to get the true edge: 784 here. The same holds
  // for bottom() in the other tests.
  EXPECT_EQ(host->geometry().right() + 1, 800 - 16) << "16 from the right edge";
  // The popup starts 8 above the top of the box, which stands at y 10, so at 2.
  EXPECT_EQ(host->y(), 10 - 8);
  // Resizing the window moves the popup with its button (here the button keeps
  // its place and the room on the right shrinks).
  navigator->resize(700, 600);
  // At x 760 the box would lie outside a window 700 wide, so it is moved in. The host pointer from
  // before is checked again: the open popup must move to the new limit of 684 rather than wait for
  // the next opening.
  box->move(660, 10);
  settle();
  EXPECT_EQ(host->geometry().right() + 1, 700 - 16);
  // A tap outside closes it.
  QTest::mouseClick(navigator->topRoute()->frame(), Qt::LeftButton, {}, QPoint(5, 500));
  settle();
  EXPECT_FALSE(box->isOpen());
}

TEST_F(PopupTest, AnchoredAtTheBottomRightItFollowsTheBoxAsItGrows) {
  build(QPoint(300, 100));
  // The anchor is chosen before the popup opens. From this corner the popup's right edge lies 48
  // beyond the box's right edge and its top 8 above the box's bottom. The box's rectangle is
  // relative to the page and the host's to its own parent, so comparing them directly relies on
  // both having the same origin.
  box->setAnchorCorner(Qt::BottomRightCorner);
  click(box->target());
  settle();
  QWidget* host = popupHost();
  ASSERT_NE(host, nullptr);
  const QRect before = host->geometry();
  EXPECT_EQ(before.right() + 1, box->geometry().right() + 1 + 48) << "the offset counts from the right edge";
  EXPECT_EQ(before.top(), box->geometry().bottom() + 1 - 8);
  // The box grows (a larger text): the popup keeps to its corner.
  box->resize(box->width() + 30, box->height() + 10);
  settle();
  // The growth of the box carries over one to one: 30 wider moves the right edge by 30, 10 higher
  // moves the top by 10.
  EXPECT_EQ(host->geometry().right(), before.right() + 30);
  EXPECT_EQ(host->geometry().top(), before.top() + 10);
}

TEST_F(PopupTest, NearTheBottomThePopupMovesUp) {
  // Opened 8 above the box, the popup would start at 552 and have only 48 left below it. It is
  // moved up instead, to end at 600 - 16 = 584.
  build(QPoint(300, 560));
  click(box->target());
  settle();
  QWidget* host = popupHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->geometry().bottom() + 1, 600 - 16);
}

TEST_F(PopupTest, EntriesLeafClosesFirstSubMenuSlides) {
  build(QPoint(300, 20));
  click(box->target());
  settle();
  auto* menu = qobject_cast<CommonPopupMenu*>(box->popup());
  ASSERT_NE(menu, nullptr);
  PopupMenuItems* items = menu->items();
  // An assert rather than an expect, since the rows are indexed below and a shorter list would be
  // read past its end.
  ASSERT_EQ(items->rows().size(), 4u);
  EXPECT_EQ(items->dividers().size(), 3u) << "no divider after the last entry";
  EXPECT_FALSE(items->rows()[2]->isEnabled()) << "an entry without action cannot be pressed";

  // An entry with sub-entries keeps the popup open and slides to the sub-menu.
  click(items->rows()[1]);
  settle();
  EXPECT_TRUE(box->isOpen());
  EXPECT_TRUE(items->isSubMenuShown());
  EXPECT_EQ(items->subTitle(), QStringLiteral("More"));
  EXPECT_EQ(items->slide()->topChild(), items->slide()->second());
  EXPECT_EQ(popupHost()->height(), items->slide()->second()->sizeHint().height()) << "the frame follows the sub-menu";
  // Back slides to the main list, keeping the sub-entries.
  click(items->backButton());
  settle();
  EXPECT_FALSE(items->isSubMenuShown());
  ASSERT_NE(items->subMenu(), nullptr);

  // A leaf: the popup is already closing when the action runs.
  bool closedFirst = false;
  // Emptied first, so that anything found in it later comes from the leaf pressed below.
  ran.clear();
  // Samples ran whenever the routes change. If the action ran before the popup's route went away,
  // ran would already hold "edit" and the flag would turn false. The flag also starts as false, so
  // the test fails too if no route change happens at all.
  QObject::connect(navigator.get(), &Navigator::routesChanged, [&] { closedFirst = ran.empty(); });
  click(items->rows()[0]);
  settle();
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("edit")});
  EXPECT_FALSE(box->isOpen());
}

// The editor's menu in Russian, at the common and the largest text scale:
// every entry's label is drawn whole (its row is as wide as it asks), and the
// popup stays inside the window.
TEST_F(PopupTest, EveryEntryIsShownWholeInEveryLanguageAndScale) {
  // Language and scale are set before the labels are fetched and the widgets built, since the
  // label texts and their widths depend on them. Undo and redo have no action, so disabled entries
  // are measured as well.
  for (const double scale : {1.0, 1.4}) {
    for (const auto& language : language_sight::languages()) {
      SCOPED_TRACE(std::string(language.name) + " " + std::to_string(scale));
      AppLocalizations::load(language.locale);
      theme().setTextScale(scale);
      const auto l10n = AppLocalizations::current();
      auto* page = new QWidget();
      std::vector<PopupMenuItemData> items{
          {.label = l10n.search(), .onPressed = [] {}, .icon = Icons::search},
          {.label = l10n.undo(), .icon = QStringLiteral("undo")},
          {.label = l10n.redo(), .icon = QStringLiteral("redo")},
          {.label = l10n.externalFetch(),
           .icon = QStringLiteral("arrow_downward"),
           .subItems = {{.label = l10n.importUrl(), .onPressed = [] {}}, {.label = l10n.importFile(), .onPressed = [] {}}}},
      };
      box = new CommonPopupBox(
          [](CommonPopupBox::Open open) {
            auto* button = new IconButton(Icons::more);
            QObject::connect(button, &QAbstractButton::clicked, [open] { open(QPoint()); });
            return button;
          },
          [items] { return new CommonPopupMenu(items); }, page);
      // Close to the right edge, so that a popup made wide by long labels has to be kept inside
      // the window.
      box->move(700, 10);
      box->resize(box->sizeHint());
      setRoot(page);
      click(box->target());
      settle();
      auto* menu = qobject_cast<CommonPopupMenu*>(box->popup());
      ASSERT_NE(menu, nullptr);
      QWidget* host = popupHost();
      EXPECT_TRUE(navigator->rect().contains(host->geometry()));
      for (std::size_t i = 0; i < items.size(); ++i) {
        QWidget* row = menu->items()->rows()[i];
        // The text as shown is compared with the full label, so a label shortened to fit its row
        // would differ.
        EXPECT_EQ(menu->items()->shownLabel(i), items[i].label) << "a label is cut";
        // The row's rectangle is mapped into the host first; a row can be whole in itself and
        // still reach beyond the frame around it.
        EXPECT_TRUE(host->rect().contains(QRect(row->mapTo(host, QPoint()), row->size())));
      }
      // The point lies far below and to the left of the popup. The tap closes it, so that the next
      // pass begins without an open one.
      QTest::mouseClick(navigator->topRoute()->frame(), Qt::LeftButton, {}, QPoint(5, 500));
      settle();
    }
  }
}

// Runs without the fixture, so it switches the clock to manual itself; otherwise the values read
// between the steps would depend on real time.
TEST(CrossSlide, StartsAtOnceAndReversesFromWhereItIs) {
  frameClock().setManual(true);
  auto* first = new QLabel(QStringLiteral("first"));
  auto* second = new QLabel(QStringLiteral("second\nline"));
  AnimatedCrossSlide slide(first, second, CrossSlideState::showSecond);
  slide.resize(200, 100);
  slide.show();
  EXPECT_EQ(slide.value(), 1) << "showSecond from the start: no animation";
  EXPECT_EQ(slide.topChild(), second);
  slide.setState(CrossSlideState::showFirst);
  // Stops the slide partway. The two checks below make sure of that, because turning back from an
  // end would prove nothing.
  frameClock().pump(100);
  const double mid = slide.value();
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1);
  slide.setState(CrossSlideState::showSecond);
  // One frame after the turn the value must lie a little above mid. A slide that restarted from 0
  // would fall below it, one that jumped to the end would already be 1.
  frameClock().advance(16);
  EXPECT_GT(slide.value(), mid) << "turns back from the current position";
  EXPECT_LT(slide.value(), 1);
  frameClock().pump(300);
  EXPECT_EQ(slide.value(), 1);
}

class SheetTest : public PartsTest {
 protected:
  QWidget* root = nullptr;
  // gtest calls only the most derived SetUp(), so the base version has to be called here, before
  // the root is handed to the fixture.
  void SetUp() override {
    PartsTest::SetUp();
    root = new QWidget();
    setRoot(root);
  }
};

TEST_F(SheetTest, ViewModeChoosesTheSheet) {
  // The two widths stand on either side of the limit: 600 still gives a bottom sheet, 601 already
  // a side sheet.
  for (const int width : {600, 601}) {
    navigator->resize(width, 600);
    settle();
    // The result arrives only when the sheet closes, well after keep() has returned, so the test
    // and the waiting side share the Outcome.
    auto out = std::make_shared<Outcome<QString>>();
    keep(showSheet<QString>(root, [](SheetType type) {
           return new QLabel(type == SheetType::bottomSheet ? QStringLiteral("bottom") : QStringLiteral("side"));
         }),
         out);
    settle();
    auto* label = top<QLabel>();
    ASSERT_NE(label, nullptr);
    // The sheet's surface holds the label (a bottom sheet's in its scrolling box); the host moves it.
    QWidget* surface = label->parentWidget();
    while (surface && !qobject_cast<SheetSurface*>(surface)) surface = surface->parentWidget();
    ASSERT_NE(surface, nullptr);
    QWidget* host = surface->parentWidget();
    if (width <= 600) {
      EXPECT_EQ(label->text(), QStringLiteral("bottom"));
      EXPECT_EQ(host->geometry().bottom() + 1, 600) << "stands on the bottom edge";
    } else {
      EXPECT_EQ(label->text(), QStringLiteral("side"));
      EXPECT_EQ(host->geometry().right() + 1, width) << "a narrow side sheet still touches the right edge";
      EXPECT_EQ(host->height(), 600);
      // The side sheet may be narrower than 360 but not wider, even though the window has room for
      // more.
      EXPECT_LE(host->width(), 360);
    }
    // Any widget inside the sheet will do to close it: here the label is passed, in other tests
    // the surface itself.
    closeSheet(label, QStringLiteral("done"));
    settle();
    EXPECT_EQ(out->value, QStringLiteral("done"));
  }
}

// A width of 500 gives a page without being asked, 900 gives one only with forceFull, and 900
// without it gives a modal sheet.
TEST_F(SheetTest, ExtendPushesPagesOnMobileOrWhenAskedAndScrimDismisses) {
  const struct {
    int width;
    bool forceFull;
    Route::Kind kind;
  } cases[] = {{500, false, Route::Kind::page}, {900, true, Route::Kind::page}, {900, false, Route::Kind::modal}};
  for (const auto& c : cases) {
    navigator->resize(c.width, 600);
    settle();
    auto out = std::make_shared<Outcome<QString>>();
    const ExtendProps props{.blur = false, .forceFull = c.forceFull};
    keep(showExtend<QString>(root, [](SheetType) { return new QLabel(QStringLiteral("content")); }, props), out);
    settle();
    // Two routes are the root's and the new one. Without this assert a sheet that failed to open
    // would leave the root on top, and the tap or pop below would act on that.
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->topRoute()->kind(), c.kind) << c.width << c.forceFull;
    if (c.kind == Route::Kind::modal) {
      // Tapping the scrim closes the sheet without a result.
      QTest::mouseClick(navigator->topRoute()->frame(), Qt::LeftButton, {}, QPoint(10, 300));
    } else {
      // A page has no scrim to tap, so it is popped. That too must finish the Outcome and leave it
      // without a value.
      navigator->pop();
    }
    settle();
    EXPECT_TRUE(out->finished);
    EXPECT_FALSE(out->value.has_value());
  }
}

// The sheet is 300 high, so half is 150. The first case passes it with 180 at only 30 px per 100
// ms. The other two both stop at 60 and differ in speed: 20 px per 100 ms springs back, 30 px per
// 16 ms closes.
TEST_F(SheetTest, BottomSheetDragClosesPastHalfOrOnAFlingAndSpringsBackOtherwise) {
  const struct {
    int distance;
    int steps;
    double stepMs;
    bool closes;
    const char* what;
  } cases[] = {
      {180, 6, 100, true, "slow drag past half the height"},
      {60, 3, 100, false, "slow short drag"},
      {60, 2, 16, true, "short fast fling"},
  };
  navigator->resize(500, 600);
  settle();
  for (const auto& c : cases) {
    auto out = std::make_shared<Outcome<QString>>();
    QPushButton* button = nullptr;
    // The builder leaves the button in the outer variable so that the test can press it. It is
    // captured by reference, so the variable has to live until the builder has run.
    SheetBuilder builder = [&button](SheetType) {
      auto* content = new QWidget();
      content->setFixedHeight(300);
      auto* column = new QVBoxLayout(content);
      column->addWidget(new QLabel(QStringLiteral("body")), 1);
      button = new QPushButton(QStringLiteral("button"));
      column->addWidget(button);
      return content;
    };
    keep(showSheet<QString>(root, std::move(builder)), out);
    settle();
    auto* surface = top<SheetSurface>();
    ASSERT_NE(surface, nullptr);
    QWidget* host = surface->parentWidget();
    ASSERT_EQ(host->geometry(), QRect(0, 300, 500, 300)) << "the sheet stands on the bottom edge";

    // A press taken by a child never drags the sheet.
    const QPoint onButton = button->mapTo(navigator.get(), button->rect().center());
    // A QPushButton accepts the press, so the event does not travel up to the sheet. The moves of
    // 100 px that follow must leave the sheet at rest.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QTest::mouseMove(button, button->mapFrom(navigator.get(), onButton + QPoint(0, 100)));
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFrom(navigator.get(), onButton + QPoint(0, 100)));
    settle();
    EXPECT_EQ(surface->dragOffset(), 0) << c.what;
    EXPECT_EQ(host->y(), 300) << c.what;

    auto* label = surface->findChild<QLabel*>();
    const QPoint start = label->mapTo(navigator.get(), label->rect().center());
    // A plain QLabel ignores mouse presses, so Qt passes this one up through the parents until the
    // sheet takes it.
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    QPoint at = start;
    for (int i = 1; i <= c.steps; ++i) {
      // The clock moves before the pointer does, which gives the drag its speed: the short drag
      // and the fling cover the same distance and are told apart by their timing.
      frameClock().advance(c.stepMs);
      // Counted from the start, not added up, so rounding cannot gather and the last step lands
      // exactly on the distance: 20, 40, 60 for the slow short drag. The position is mapped to the
      // label anew at each step because the label has moved meanwhile.
      at = start + QPoint(0, c.distance * i / c.steps);
      // The pointer stays over the label, which moves with the sheet.
      QTest::mouseMove(label, label->mapFrom(navigator.get(), at));
    }
    EXPECT_EQ(surface->dragOffset(), c.distance) << c.what << ": the sheet follows the pointer";
    EXPECT_EQ(host->y(), 300 + c.distance) << c.what;
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->mapFrom(navigator.get(), at));
    flush();
    // Long enough for the spring back to have begun and too short for it to end, so the offset
    // must lie strictly between 0 and the full distance.
    frameClock().advance(60);
    if (!c.closes) {
      EXPECT_GT(surface->dragOffset(), 0) << c.what << ": animates back, no jump";
      EXPECT_LT(surface->dragOffset(), c.distance) << c.what;
    }
    settle();
    if (c.closes) {
      EXPECT_TRUE(out->finished) << c.what;
      EXPECT_FALSE(out->value.has_value()) << c.what << ": closed without a result";
      EXPECT_EQ(navigator->depth(), 1) << c.what;
      // The sheet is gone, so the checks below, which read its surface, apply only to the case
      // that springs back.
      continue;
    }
    EXPECT_FALSE(out->finished) << c.what;
    EXPECT_EQ(surface->dragOffset(), 0) << c.what << ": back in place";
    EXPECT_EQ(host->y(), 300) << c.what;
    closeSheet(surface, QStringLiteral("done"));
    settle();
    EXPECT_EQ(out->value, QStringLiteral("done")) << c.what << ": still a working sheet";
  }
}

// A bottom sheet whose content wraps (a flow of buttons, three lines at the
// sheet's width, one at its natural width) is as tall as its lines; in a room
// too low for them, they scroll: Tab and the wheel bring the last into sight.
// Before, the sheet took the height of one line and cut the others off.
TEST_F(SheetTest, ABottomSheetTakesItsWrappedLinesAndScrollsBeyondItsRoom) {
  // Static, so that the lambda below can use these constants without capturing them, even where
  // they are passed by reference.
  static constexpr int kButtons = 12;
  static constexpr QSize kButton(100, 40);
  static constexpr int kGap = 8;
  // Four buttons to a line of a 500 wide sheet: three lines.
  constexpr int kLines = 3;
  std::vector<QPushButton*> buttons;
  SheetBuilder builder = [&buttons](SheetType) {
    auto* content = new QWidget();
    auto* flow = new FlowLayout(content, kGap, kGap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kButtons; ++i) {
      auto* button = new QPushButton(QString::number(i));
      button->setFixedSize(kButton);
      flow->addWidget(button);
      buttons.push_back(button);
    }
    return content;
  };
  for (const int height : {600, 160}) {
    SCOPED_TRACE(height);
    // The builder appends, so the buttons of the previous sheet must go first; otherwise front()
    // would point into a sheet that has been closed.
    buttons.clear();
    navigator->resize(500, height);
    settle();
    auto out = std::make_shared<Outcome<QString>>();
    keep(showSheet<QString>(root, builder), out);
    settle();
    auto* surface = top<SheetSurface>();
    ASSERT_NE(surface, nullptr);
    // Four buttons take 4 * 100 + 3 * 8 = 424 of the 500, a fifth would need 532. Three lines are
    // 3 * 40 + 2 * 8 = 136 high.
    const int lines = kLines * kButton.height() + (kLines - 1) * kGap;
    const int room = qRound(height * metrics::kBottomSheetHeightRatio);
    // The sheet asks for its full height and gets at most a fixed share of the window, so the
    // lower of the two counts.
    EXPECT_EQ(surface->height(), std::min(surface->sizeHint().height(), room));
    if (height == 600) {
      EXPECT_GE(surface->height(), lines) << "every line, in a room for them";
      for (auto* button : buttons) EXPECT_TRUE(seenWhole(button)) << button->text().toStdString();
    } else {
      EXPECT_FALSE(seenWhole(buttons.back())) << "the last line lies below the room";
      buttons.front()->setFocus(Qt::TabFocusReason);
      // Eleven Tabs lead from the first button to the twelfth. The receiver is looked up anew each
      // time because the focus has moved on.
      for (int i = 1; i < kButtons; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), buttons.back());
      EXPECT_TRUE(seenWhole(buttons.back())) << "Tab scrolls the last into sight";
      // Back to the top, then the wheel over the sheet.
      auto* scroll = surface->findChild<QAbstractScrollArea*>();
      ASSERT_NE(scroll, nullptr) << "the lines scroll";
      // Tab has already scrolled down. Without going back to the top the loop below would end at
      // once and the wheel would go untested.
      scroll->verticalScrollBar()->setValue(0);
      ASSERT_FALSE(seenWhole(buttons.back()));
      // Bounded, so that a sheet that does not scroll fails the check below instead of looping for
      // ever.
      for (int turn = 0; turn < 10 && !seenWhole(buttons.back()); ++turn) {
        QWidget* viewport = scroll->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // An angle delta of -120 is one notch of an ordinary wheel, turned downwards.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
      }
      EXPECT_TRUE(seenWhole(buttons.back())) << "the wheel scrolls the last into sight";
    }
    closeSheet(surface, QStringLiteral("done"));
    settle();
    EXPECT_EQ(out->value, QStringLiteral("done"));
  }
}

// The header depends on the type and on whether there are actions. A side sheet has a close button
// until actions are given, then a back button instead; a page has the back button even without
// actions. A bottom sheet has a drag handle, and its title is centred only without actions.
TEST_F(SheetTest, AdaptiveScaffoldHeaders) {
  AdaptiveSheetScaffold sideNoActions(SheetType::sideSheet, new QLabel(), QStringLiteral("Title"));
  EXPECT_NE(sideNoActions.closeButton(), nullptr);
  EXPECT_EQ(sideNoActions.backButton(), nullptr);
  AdaptiveSheetScaffold sideActions(SheetType::sideSheet, new QLabel(), QStringLiteral("Title"),
                                    {new QPushButton(QStringLiteral("a"))});
  EXPECT_EQ(sideActions.closeButton(), nullptr);
  EXPECT_NE(sideActions.backButton(), nullptr);
  AdaptiveSheetScaffold page(SheetType::page, new QLabel(), QStringLiteral("Title"));
  EXPECT_EQ(page.closeButton(), nullptr);
  EXPECT_NE(page.backButton(), nullptr);
  AdaptiveSheetScaffold bottom(SheetType::bottomSheet, new QLabel(), QStringLiteral("Title"));
  EXPECT_TRUE(bottom.isTitleCentered());
  EXPECT_NE(bottom.dragHandle(), nullptr);
  AdaptiveSheetScaffold bottomActions(SheetType::bottomSheet, new QLabel(), QStringLiteral("Title"),
                                      {new QPushButton(QStringLiteral("a"))});
  EXPECT_FALSE(bottomActions.isTitleCentered());
}

TEST_F(SheetTest, BottomSurfaceWithAHandleAndItsOwnColour) {
  auto* content = new QWidget;
  content->setFixedHeight(100);
  SheetSurface surface(content, true);
  surface.setColor([] { return QColor(0x12, 0x34, 0x56); });
  surface.addDragHandle();
  // The height is taken after the handle was added, so that the hint has room for both it and the
  // content.
  surface.resize(300, surface.sizeHint().height());
  surface.show();
  QCoreApplication::processEvents();
  ASSERT_NE(surface.dragHandle(), nullptr);
  EXPECT_LT(surface.dragHandle()->geometry().bottom(), content->mapTo(&surface, QPoint()).y())
      << "the handle above the content";
  EXPECT_EQ(surface.dragHandle()->x() + surface.dragHandle()->width() / 2, surface.width() / 2) << "centred";
  const QImage picture = surface.grab().toImage();
  // The content is a bare QWidget that paints nothing itself, so the middle of the bottom row
  // shows the surface's own colour.
  EXPECT_EQ(picture.pixelColor(surface.width() / 2, surface.height() - 1), QColor(0x12, 0x34, 0x56));
}

}  // namespace
