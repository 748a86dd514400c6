#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "widgets/dialog/structure.h"
#include "widgets/motion/frame_clock.h"

namespace {

// A list 2000 high in a 200-high box, auto-scroll on from the start.
class ScrollToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    area = new QScrollArea();
    auto* content = new QWidget();
    content->setFixedSize(100, 2000);
    area->setWidget(content);
    box = std::make_unique<ScrollToEndBox>(area, true, [this] { ++cancels; });
    box->resize(120, 200);
    box->show();
    settle();
  }
  void settle() {
    QCoreApplication::processEvents();
    frameClock().pump(300);
  }
  [[nodiscard]] QScrollBar* bar() const { return area->verticalScrollBar(); }
  void wheel() {
    QWheelEvent event(QPointF(10, 10), area->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
  }

  QScrollArea* area = nullptr;
  std::unique_ptr<ScrollToEndBox> box;
  int cancels = 0;
};

TEST_F(ScrollToEndTest, FirstShowScrollsNothingLaterRebuildsDo) {
  EXPECT_EQ(bar()->value(), 0);  // nothing on first show, even with auto-scroll on
  ASSERT_GT(bar()->maximum(), 0);

  box->rebuild(true, false);  // same items: nothing
  settle();
  EXPECT_EQ(bar()->value(), 0);

  box->rebuild(true, ScrollToEndBox::differ(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3}));
  QCoreApplication::processEvents();
  frameClock().advance(100);
  EXPECT_GT(bar()->value(), 0);
  EXPECT_LT(bar()->value(), bar()->maximum());
  frameClock().advance(100);  // 200 ms, ease-out
  EXPECT_EQ(bar()->value(), bar()->maximum());
  EXPECT_FALSE(ScrollToEndBox::differ(std::vector<int>{1, 2}, std::vector<int>{1, 2}));
}

TEST_F(ScrollToEndTest, TurningAutoScrollOnScrollsWithoutCancellingItself) {
  box->rebuild(false, false);
  wheel();
  EXPECT_EQ(cancels, 1);  // a user scroll
  wheel();
  EXPECT_EQ(cancels, 2);  // once per notification

  box->rebuild(true, false);  // just turned on: fast scroll to the end
  EXPECT_TRUE(box->isSelfScrolling());
  QCoreApplication::processEvents();
  frameClock().advance(50);
  wheel();  // during the box's own scroll: not the user's
  EXPECT_EQ(cancels, 2);
  frameClock().pump(200);
  EXPECT_EQ(bar()->value(), bar()->maximum());
  EXPECT_FALSE(box->isSelfScrolling());
  wheel();
  EXPECT_EQ(cancels, 3);
}

TEST_F(ScrollToEndTest, BoxGoneBeforeTheFrameEndsDoesNothing) {
  box->rebuild(true, true);
  box.reset();  // the queued scroll finds no box
  QCoreApplication::processEvents();
  frameClock().pump(300);
  SUCCEED();
}

}  // namespace
