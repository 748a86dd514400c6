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

#include <QImage>
#include <QPainter>
#include <QTest>

#include "widgets/dialog/common_scroll_bar.h"

namespace {

TEST(CommonScrollBarTest, ThinBarPaintsItsThumbWhereItIsHitTested) {
  QScrollArea area;
  auto* content = new QWidget();
  content->setFixedSize(100, 2000);
  area.setWidget(content);
  auto* bar = new CommonScrollBar(Qt::Vertical, &area, true, true);
  area.setVerticalScrollBar(bar);
  area.resize(200, 200);
  area.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->width(), 6);
  QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  bar->render(&image);
  // Some pixels of the top part (the thumb at value 0) are painted.
  int painted = 0;
  for (int y = 0; y < 20; ++y) painted += image.pixelColor(3, y).alpha() > 100 ? 1 : 0;
  EXPECT_GT(painted, 10);
  // Interactive: a click on the track pages down.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() - 5));
  EXPECT_GT(bar->value(), 0);
}

// The thumb shows the share of the content in view: after the view grows, an
// overlay's thumb is as long as a fresh one's (a scroll area sets its page step
// after its range, and the overlay once kept the page before).
TEST(CommonScrollBarTest, AnOverlayThumbFollowsTheViewsNewHeight) {
  const auto paintedLength = [](CommonScrollBar* bar) {
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar->render(&image, {}, {}, QWidget::DrawChildren);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) painted += image.pixelColor(image.width() / 2, y).alpha() > 100 ? 1 : 0;
    return painted;
  };
  const auto make = [](QScrollArea& area, int height) {
    auto* content = new QWidget();
    content->setFixedSize(100, 1000);
    area.setWidget(content);
    auto* bar = CommonScrollBar::overlay(&area, Qt::Vertical);
    bar->setThumbAlways(true);
    area.resize(200, height);
    area.show();
    QCoreApplication::processEvents();
    return bar;
  };
  QScrollArea grown;
  CommonScrollBar* grownBar = make(grown, 100);
  grown.resize(200, 500);
  QCoreApplication::processEvents();
  QScrollArea fresh;
  CommonScrollBar* freshBar = make(fresh, 500);
  EXPECT_EQ(grownBar->pageStep(), grown.viewport()->height());
  EXPECT_EQ(grownBar->height(), freshBar->height());
  // Half the content in view: the thumb is half the bar.
  EXPECT_NEAR(paintedLength(freshBar), freshBar->height() / 2, freshBar->height() / 10);
  EXPECT_EQ(paintedLength(grownBar), paintedLength(freshBar));
}

}  // namespace
