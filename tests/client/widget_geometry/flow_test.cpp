/*
 * Checks where a centred flow layout puts two blocks and the separator between them, first on one
 * shared line and then broken over two. Each test builds the same fixture, gives the layout a
 * width together with the height it asks for at that width, and reads the geometry back from the
 * widgets themselves.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "widgets/layout/flow_layout.h"

namespace {

// A widget of a fixed natural size.
QWidget* block(QWidget* parent, int width, int height) {
  auto* widget = new QWidget(parent);
  widget->setFixedSize(width, height);
  return widget;
}

struct CentredFlow {
  QWidget host;
  FlowLayout* flow = new FlowLayout(&host, 10, 4);
  QWidget* first = block(&host, 100, 20);
  QWidget* divider = block(&host, 2, 8);
  QWidget* second = block(&host, 80, 16);

  CentredFlow() {
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setCentred(true);
    flow->addWidget(first);
    flow->addSeparator(divider);
    flow->addWidget(second);
  }
  void layOut(int width) { flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width))); }
};

TEST(FlowLayoutTest, CentredLineKeepsItsSeparatorBetweenItems) {
  CentredFlow f;
  // 100 + 10 + 2 + 10 + 80 = 202 wide, centred in 302.
  f.layOut(302);
  EXPECT_EQ(f.flow->heightForWidth(302), 20);
  EXPECT_EQ(f.first->geometry(), QRect(50, 0, 100, 20));
  EXPECT_EQ(f.divider->geometry(), QRect(160, 6, 2, 8)) << "centred on the line, between the two";
  EXPECT_EQ(f.second->geometry(), QRect(172, 2, 80, 16));
}

TEST(FlowLayoutTest, BrokenLineLeavesItsSeparatorOut) {
  CentredFlow f;
  f.layOut(150);
  EXPECT_EQ(f.flow->heightForWidth(150), 20 + 4 + 16) << "one item per line";
  EXPECT_EQ(f.first->geometry(), QRect(25, 0, 100, 20));
  // Each line is centred by itself: x is (150 − 80) / 2 = 35, and y is the first line's 20 plus
  // the gap of 4.
  EXPECT_EQ(f.second->geometry(), QRect(35, 24, 80, 16));
  EXPECT_FALSE(f.divider->geometry().intersects(f.host.rect())) << "no separator at a line's end";
  // The widest item, not the separator or the whole line, bounds the width.
  EXPECT_EQ(f.flow->minimumSize().width(), 100);
  // Wide again: the separator comes back.
  f.layOut(400);
  EXPECT_TRUE(f.divider->geometry().intersects(f.host.rect()));
}

}  // namespace
