#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <vector>

#include "dialog_sight.h"
#include <gtest/gtest.h>

#include "widgets/list/lazy_widget_list.h"

namespace {

// Rows 40 high, every fifth one 80; 10 apart.
class LazyListTestRow final : public QWidget {
 public:
  explicit LazyListTestRow(int height) : height_(height) {}
  QSize sizeHint() const override { return {100, height_}; }

 private:
  int height_;
};

TEST(LazyWidgetList, BuildsOnlyTheRowsOnScreenAndFollowsScrollingAndResets) {
  int count = 10000;
  int built = 0;
  LazyWidgetList list({.count = [&] { return count; },
                       .build =
                           [&](int index) {
                             ++built;
                             auto* row = new LazyListTestRow(index % 5 == 0 ? 80 : 40);
                             row->setObjectName(QString::number(index));
                             return row;
                           },
                       .kind = [](int index) { return index % 5 == 0 ? 1 : 0; }},
                      {.spacing = 10, .margins = QMargins(8, 8, 8, 8), .maxWidth = 300});
  list.resize(500, 400);
  list.show();
  list.reset();
  QCoreApplication::processEvents();
  // Five rows make 290 of height: 80 + 4 × 40 + 5 × 10.
  EXPECT_EQ(list.contentHeight(), 8 + 2000 * 290 - 10 + 8);
  EXPECT_EQ(list.rowTop(5), 8 + 290);
  const auto shown = list.rowWidgets();
  EXPECT_LE(shown.size(), 12U);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front()->objectName(), QStringLiteral("0"));
  EXPECT_EQ(shown.front()->geometry(), QRect(100, 8, 300, 80)) << "centred, at most 300 wide";
  EXPECT_LT(built, 40) << "a height is measured once per kind";

  list.scrollToRow(5000);
  const auto far = list.rowWidgets();
  EXPECT_LE(far.size(), 12U);
  ASSERT_NE(list.rowWidget(5000), nullptr);
  EXPECT_EQ(list.rowWidget(5000)->y(), 8);
  EXPECT_EQ(list.rowWidget(0), nullptr);

  count = 3;
  list.reset();
  EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(list.rowWidgets().size(), 3U);
  EXPECT_EQ(list.rowWidget(2)->geometry().top(), 8 + 80 + 10 + 40 + 10);
}

// A row of the keyboard test: 60 high, every tenth one a button of its own.
class KeyRow final : public QWidget {
 public:
  explicit KeyRow(int index) {
    if (index % 10 == 0) {
      auto* button = new QPushButton(QStringLiteral("row %1").arg(index), this);
      button->setObjectName(QStringLiteral("rowButton"));
      button->setGeometry(20, 15, 120, 30);
    }
  }
  QSize sizeHint() const override { return {200, 60}; }
};

// The list by keys alone, beside a button before and after it: Tab stops at
// the list once, with a ring on a row that stands out; the arrow keys, the
// page keys, Home and End move the ring, each row they reach coming whole
// into view; Tab from the list walks the ringed row's own button, then leaves
// the list; no other row's button is a Tab stop; Shift+Tab walks back.
TEST(LazyWidgetList, ByKeysOneStopWhoseRingMovesRowByRowAndPageByPageIntoView) {
  QWidget window;
  auto* before = new QPushButton(QStringLiteral("before"));
  auto* after = new QPushButton(QStringLiteral("after"));
  auto* list = new LazyWidgetList({.count = [] { return 100; }, .build = [](int index) { return new KeyRow(index); }},
                                  {.spacing = 10, .margins = QMargins(8, 8, 8, 8)});
  auto* column = new QVBoxLayout(&window);
  column->addWidget(before);
  column->addWidget(list, 1);
  column->addWidget(after);
  window.resize(300, 400);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  list->reset();
  QCoreApplication::processEvents();
  const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QCoreApplication::processEvents();
  };
  const auto inView = [list](int row) { return list->viewport()->rect().contains(list->rowRect(row)); };
  // The ring on the current row: the row's picture with the keyboard against without.
  const auto ringShows = [list] {
    const QRect row = list->rowRect(list->currentRow());
    const QImage ringed = pictureOf(list->viewport(), row);
    list->clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = pictureOf(list->viewport(), row);
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return markShows(ringed, plain);
  };

  before->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list) << "Tab passes the list by";
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(ringShows()) << "the list is a stop that shows nothing";

  // Where each key takes the ring: a row, or for a page key a view's height on (kPage).
  constexpr int kPage = -1;
  struct Step {
    Qt::Key key;
    int row;
  };
  const std::vector<Step> steps{{Qt::Key_Down, 1}, {Qt::Key_Down, 2},        {Qt::Key_PageDown, kPage},
                                {Qt::Key_End, 99}, {Qt::Key_Up, 98},         {Qt::Key_PageUp, kPage},
                                {Qt::Key_Home, 0}, {Qt::Key_PageDown, kPage}};
  for (const Step& step : steps) {
    const int from = list->currentRow();
    press(step.key);
    SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
    const int row = list->currentRow();
    if (step.row == kPage) {
      // More than a row on, but no further than a view.
      const int moved = std::abs(list->rowTop(row) - list->rowTop(from));
      EXPECT_GT(std::abs(row - from), 1);
      EXPECT_LE(moved, list->viewport()->height());
    } else {
      EXPECT_EQ(row, step.row);
    }
    EXPECT_TRUE(inView(row)) << "the ringed row out of sight";
    ASSERT_NE(list->rowWidget(row), nullptr) << "the ringed row is not built";
    EXPECT_TRUE(ringShows());
  }
  press(Qt::Key_End);
  EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum()) << "End leaves the end unseen";

  // Tab round: the ringed row's button, then out; the other rows' buttons are passed over.
  press(Qt::Key_Home);
  press(Qt::Key_Tab);
  auto* button0 = list->rowWidget(0)->findChild<QPushButton*>(QStringLiteral("rowButton"));
  ASSERT_NE(button0, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), button0) << "Tab from the list does not reach its row's button";
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after) << "Tab stops inside the list again";
  press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), list) << "Shift+Tab comes back to the list";
  press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), before);
  // A page key a row's button passes on (its arrows walk the stops as Tab
  // does) brings the keyboard back to the list, moving on from that row.
  button0->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), button0);
  press(Qt::Key_PageDown);
  EXPECT_EQ(QApplication::focusWidget(), list);
  EXPECT_GT(list->currentRow(), 1);
}

}  // namespace
