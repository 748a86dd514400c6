#include <QApplication>
#include <QScrollBar>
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

}  // namespace
