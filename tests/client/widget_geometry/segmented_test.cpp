#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "dialog_sight.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/segmented/segment_geometry.h"

namespace {

TEST(SegmentGeometryTest, LayoutFromContentAndConstraints) {
  struct Case {
    double minWidth, maxWidth, segment, total;
    const char* fault;
  };
  const std::vector<Case> cases{
      {0, 300, 60, 182, "content plus padding not used"},
      {0, 150, 148.0 / 3, 150, "maximum width not shared out"},
      {250, 250, 248.0 / 3, 250, "a tight width not filled"},
  };
  for (const auto& k : cases) {
    const auto row = SegmentRow::layout(3, 40, 20, k.minWidth, k.maxWidth);
    EXPECT_NEAR(row.segmentWidth, k.segment, 1e-9) << k.fault;
    EXPECT_NEAR(row.width, k.total, 1e-9) << k.fault;
    EXPECT_EQ(row.height, 28) << "minimum height";
  }
  EXPECT_EQ(SegmentRow::layout(2, 10, 40, 0, 300).height, 40);
  EXPECT_EQ(SegmentRow::intrinsicWidth(3, 40), 182);
}

// Segments 60 wide at x 0, 61, 122 with 1-pixel gaps.
TEST(SegmentGeometryTest, HitTestingInBothDirections) {
  const auto row = SegmentRow::layout(3, 40, 20, 0, 300);
  struct Case {
    double x;
    int ltr, rtl;
  };
  const std::vector<Case> cases{
      {-20, 0, 2},                             // left of the row clamps to the first
      {0, 0, 2},    {59.9, 0, 2}, {60, 0, 2},  // a right edge at x still counts
      {60.5, 1, 1},                            // the gap goes to the segment after it
      {100, 1, 1},  {121, 1, 1},  {121.5, 2, 0},
      {181, 2, 0},  {500, 2, 0},  // beyond the row caps at the last
  };
  for (const auto& k : cases) {
    EXPECT_EQ(row.indexAt(k.x, false), k.ltr) << "x " << k.x;
    EXPECT_EQ(row.indexAt(k.x, true), k.rtl) << "x " << k.x << " rtl";
  }
}

TEST(SegmentGeometryTest, ThumbBoundsAndScaleAnchors) {
  const auto row = SegmentRow::layout(3, 40, 20, 0, 300);
  EXPECT_EQ(row.thumbTarget(1), QRectF(60, 0, 62, 28));
  EXPECT_EQ(row.moveIntoBounds(QRectF(-30, 5, 62, 10)), QRectF(-1, 0, 33, 28));
  EXPECT_EQ(row.moveIntoBounds(QRectF(150, 0, 62, 28)), QRectF(150, 0, 33, 28));

  const QRectF r(0, 0, 100, 20);
  EXPECT_EQ(scaleThumb(r, 0.5, SegmentLocation::leftmost), QRectF(0, 5, 50, 10));
  EXPECT_EQ(scaleThumb(r, 0.5, SegmentLocation::rightmost), QRectF(50, 5, 50, 10));
  EXPECT_EQ(scaleThumb(r, 0.5, SegmentLocation::middle), QRectF(25, 5, 50, 10));
}

TEST(SegmentGeometryTest, TooFarIsEuclideanBeyondTheEdges) {
  const QSizeF size(200, 40);
  EXPECT_FALSE(isTooFar({150, 0}, size));  // 50 beyond the right edge
  EXPECT_TRUE(isTooFar({150.1, 0}, size));
  EXPECT_FALSE(isTooFar({130, 50}, size));   // 30, 30 → 42.4
  EXPECT_TRUE(isTooFar({140, 60}, size));    // 40, 40 → 56.6
  EXPECT_FALSE(isTooFar({-90, -10}, size));  // inside
}

class TabBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    bar = std::make_unique<CommonTabBar>(
        std::vector<TabSegment>{{"rule", "Rule"}, {"global", "Global"}, {"direct", "Direct"}},
        QVariant("rule"), QColor(0xFF80CBC4));
    bar->setOnChanged([this](const QVariant& v) {
      reported.push_back(v.toString());
      bar->setSelected(v);
    });
    bar->resize(302, 40);
    bar->show();
    frameClock().pump(1000);
  }
  QPoint centreOf(int index) const { return bar->segmentRectOf(index).center().toPoint(); }

  std::unique_ptr<CommonTabBar> bar;
  std::vector<QString> reported;
};

TEST_F(TabBarTest, TapReportsOnceOnReleaseAndNotTheSelectedOne) {
  QTest::mouseClick(bar.get(), Qt::LeftButton, {}, centreOf(0));
  EXPECT_TRUE(reported.empty());
  QTest::mousePress(bar.get(), Qt::LeftButton, {}, centreOf(2));
  EXPECT_TRUE(reported.empty());
  frameClock().pump(450);  // dimming takes 470 ms; a long press would begin at 500
  EXPECT_NEAR(bar->segmentOpacity(2), 0.2, 0.02) << "pressed segment not dimmed";
  QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centreOf(2));
  EXPECT_EQ(reported, std::vector<QString>{"direct"});
  EXPECT_EQ(bar->highlightedIndex(), 2);
  frameClock().pump(1000);
  EXPECT_EQ(bar->thumbRect(), bar->segmentRectOf(2).adjusted(-1, 0, 1, 0));
  EXPECT_EQ(bar->segmentWeight(2), 600);
  EXPECT_EQ(bar->segmentWeight(0), 500);
}

// By keyboard: Tab reaches the bar and a ring shows; the arrows choose the
// segment beside the chosen one (mirrored right to left), Home and End the
// ends; nothing is reported past an end or for the chosen one.
TEST_F(TabBarTest, TheKeyboardReachesTheBarAndTheArrowsChoose) {
  EXPECT_EQ(bar->focusPolicy(), Qt::TabFocus) << "a click chooses without taking the keyboard";
  // The bar in a window after a button: Tab from the button reaches it.
  QWidget window;
  auto* before = new QPushButton(QStringLiteral("before"), &window);
  before->setGeometry(0, 0, 100, 30);
  bar->setParent(&window);
  // Given back before the window goes, whatever happens below.
  struct Unparent {
    QWidget* part;
    ~Unparent() { part->setParent(nullptr); }
  } unparent{bar.get()};
  bar->setGeometry(10, 50, 302, 40);
  window.resize(330, 110);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  before->setFocus(Qt::OtherFocusReason);
  const QImage plain = pictureOf(bar.get());
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(bar->hasFocus()) << "Tab does not reach the bar";
  EXPECT_TRUE(markShows(pictureOf(bar.get()), plain)) << "no ring that stands out along the bar's edge";
  struct Step {
    Qt::Key key;
    bool rightToLeft;
    std::vector<QString> reported;
  };
  const std::vector<Step> steps{
      {Qt::Key_Left, false, {}},            // at the first already
      {Qt::Key_Right, false, {"global"}},
      {Qt::Key_Right, false, {"global", "direct"}},
      {Qt::Key_Right, false, {"global", "direct"}},  // at the last
      {Qt::Key_Home, false, {"global", "direct", "rule"}},
      {Qt::Key_End, false, {"global", "direct", "rule", "direct"}},
      {Qt::Key_Right, true, {"global", "direct", "rule", "direct", "global"}},  // Right goes back in a mirrored row
  };
  for (const auto& step : steps) {
    bar->setLayoutDirection(step.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QTest::keyClick(bar.get(), step.key);
    EXPECT_EQ(reported, step.reported) << "after key " << step.key;
  }
}

// The critically damped spring: the thumb's left edge moves one way only and
// lands exactly on the target.
TEST_F(TabBarTest, SpringThumbSettlesWithoutOvershoot) {
  bar->setSelected(QVariant("direct"));
  const double target = bar->segmentRectOf(2).left() - 1;
  double last = bar->thumbRect()->left();
  for (int frame = 0; frame < 60; ++frame) {
    frameClock().advance(16);
    const double left = bar->thumbRect()->left();
    EXPECT_GE(left, last - 1e-9) << "frame " << frame;
    EXPECT_LE(left, target + 1e-9) << "overshoot at frame " << frame;
    last = left;
  }
  EXPECT_DOUBLE_EQ(last, target);
}

TEST_F(TabBarTest, ThumbDragFollowsAndReportsOnceIfChanged) {
  QTest::mousePress(bar.get(), Qt::LeftButton, {}, centreOf(0));
  EXPECT_TRUE(bar->isThumbDragging());
  QTest::mouseMove(bar.get(), centreOf(1));
  EXPECT_EQ(bar->highlightedIndex(), 1);
  bar->setSelected(QVariant("rule"));  // the owner's value during a thumb drag is ignored
  EXPECT_EQ(bar->highlightedIndex(), 1);
  QTest::mouseMove(bar.get(), centreOf(2));
  frameClock().pump(400);
  EXPECT_NEAR(bar->thumbScale(), 0.95, 1e-3);
  EXPECT_NEAR(bar->segmentScale(2), 0.95, 1e-3);
  EXPECT_TRUE(reported.empty());
  QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centreOf(2));
  EXPECT_EQ(reported, std::vector<QString>{"direct"});
  frameClock().pump(1000);
  EXPECT_DOUBLE_EQ(bar->thumbScale(), 1);

  // Back and forth to where it began: nothing to report.
  reported.clear();
  QTest::mousePress(bar.get(), Qt::LeftButton, {}, centreOf(2));
  QTest::mouseMove(bar.get(), centreOf(0));
  QTest::mouseMove(bar.get(), centreOf(2));
  QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centreOf(2));
  EXPECT_TRUE(reported.empty());
}

TEST_F(TabBarTest, DraggingFarOutsideClearsThePress) {
  QTest::mousePress(bar.get(), Qt::LeftButton, {}, centreOf(1));
  QTest::mouseMove(bar.get(), centreOf(1) + QPoint(0, 60));  // 40 below: still pressed
  EXPECT_EQ(bar->pressedIndex(), 1);
  QTest::mouseMove(bar.get(), centreOf(1) + QPoint(0, 90));  // 70 below
  EXPECT_EQ(bar->pressedIndex(), std::nullopt);
  QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centreOf(1) + QPoint(0, 90));
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(bar->highlightedIndex(), 0);
}

TEST_F(TabBarTest, LongPressThenReleaseChoosesThePressedSegment) {
  QTest::mousePress(bar.get(), Qt::LeftButton, {}, centreOf(1));
  frameClock().pump(600);
  QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centreOf(1));
  EXPECT_EQ(reported, std::vector<QString>{"global"});
  EXPECT_EQ(bar->highlightedIndex(), 1);
}

TEST_F(TabBarTest, RightToLeftMirrorsSegmentsAndTaps) {
  bar->setLayoutDirection(Qt::RightToLeft);
  frameClock().pump(1000);
  EXPECT_GT(bar->segmentRectOf(0).left(), bar->segmentRectOf(2).left());
  EXPECT_EQ(bar->thumbRect(), bar->segmentRectOf(0).adjusted(-1, 0, 1, 0));
  const QPoint leftmost(5, 20);
  QTest::mouseClick(bar.get(), Qt::LeftButton, {}, leftmost);
  EXPECT_EQ(reported, std::vector<QString>{"direct"});
}

TEST_F(TabBarTest, NoSelectionDrawsNoThumb) {
  bar->setSelected(std::nullopt);
  frameClock().pump(1000);
  EXPECT_EQ(bar->thumbRect(), std::nullopt);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->segmentWeight(i), 500);
}

// What an assistive tool sees: one radio button per segment, named by its label, the
// owner's selected value checked, and a press action that reports even the selected value.
TEST_F(TabBarTest, AccessibleSegmentsShowTheSelectionAndReportPresses) {
  QAccessible::setActive(true);
  struct Inactive {
    ~Inactive() { QAccessible::setActive(false); }
  } inactive;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar.get());
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->childCount(), 3);
  const std::vector<QString> labels{"Rule", "Global", "Direct"};
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* segment = face->child(i);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->text(QAccessible::Name), labels[static_cast<std::size_t>(i)]);
    EXPECT_EQ(segment->role(), QAccessible::RadioButton);
    EXPECT_TRUE(segment->state().checkable);
    EXPECT_EQ(segment->parent(), face);
    EXPECT_EQ(face->indexOfChild(segment), i);
    const QRect local = bar->segmentRectOf(i).toAlignedRect();
    EXPECT_EQ(segment->rect(), QRect(bar->mapToGlobal(local.topLeft()), local.size()));
    const QPoint centre = segment->rect().center();
    EXPECT_EQ(face->childAt(centre.x(), centre.y()), segment);
  }
  const auto checked = [face] {
    std::vector<bool> states;
    for (int i = 0; i < face->childCount(); ++i) states.push_back(face->child(i)->state().checked);
    return states;
  };
  const auto press = [face](int index) {
    QAccessibleActionInterface* actions = face->child(index)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
  };
  EXPECT_EQ(checked(), (std::vector<bool>{true, false, false}));

  press(2);
  EXPECT_EQ(reported, std::vector<QString>{"direct"});
  EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
  press(2);  // already selected: still reported
  EXPECT_EQ(reported, (std::vector<QString>{"direct", "direct"}));
  EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));

  // The check mark moves only when the owner passes a new value back.
  bar->setOnChanged([this](const QVariant& v) { reported.push_back(v.toString()); });
  press(1);
  EXPECT_EQ(reported.back(), "global");
  EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
  bar->setSelected(std::nullopt);
  EXPECT_EQ(checked(), (std::vector<bool>{false, false, false}));
}

}  // namespace

namespace {

// A new target during a slide continues from where the thumb is, never jumping.
TEST(TabBarRetargetTest, ThumbTurnsMidSlideWithoutAJump) {
  frameClock().setManual(true);
  CommonTabBar bar({{1, "One"}, {2, "Two"}, {3, "Three"}}, QVariant(1), QColor(0xFF80CBC4));
  bar.resize(302, 40);
  bar.show();
  bar.setSelected(3);
  for (int frame = 0; frame < 4; ++frame) frameClock().advance(16);
  const double before = bar.thumbRect()->left();
  ASSERT_GT(before, bar.segmentRectOf(0).left() + 60)
      << "the slide has not gone far enough to show a jump";
  bar.setSelected(2);
  frameClock().advance(16);
  const double after = bar.thumbRect()->left();
  EXPECT_LT(std::abs(after - before), 40) << "the thumb jumped";
  frameClock().pump(1000);
  EXPECT_EQ(bar.thumbRect(), bar.segmentRectOf(1).adjusted(-1, 0, 1, 0));
}

}  // namespace

namespace {

// Filling, the segments, their hit areas and the thumb take the height given less the
// padding, and follow a new height; without it they stay as tall as their text.
TEST(TabBarFillHeightTest, SegmentsAndThumbFollowTheGivenHeight) {
  frameClock().setManual(true);
  const QMargins padding(12, 12, 12, 12);
  struct Case {
    bool fill;
    int height;
    double segmentHeight;
    const char* fault;
  };
  const std::vector<Case> cases{
      {false, 100, 28, "a bar that does not fill grew with its widget"},
      {true, 100, 76, "the segments do not fill the height"},
      {true, 60, 36, "the segments keep an old height"},
      {true, 20, 0, "a height below the padding is negative"},
  };
  for (const auto& k : cases) {
    CommonTabBar bar({{1, "One"}, {2, "Two"}, {3, "Three"}}, QVariant(1), QColor(0xFF80CBC4));
    std::vector<int> reported;
    bar.setOnChanged([&](const QVariant& v) { reported.push_back(v.toInt()); });
    bar.setPadding(padding);
    bar.setFillHeight(k.fill);
    bar.resize(326, 100);
    bar.show();
    frameClock().pump(100);
    bar.resize(326, k.height);
    frameClock().pump(100);
    const QRectF segment = bar.segmentRectOf(2);
    EXPECT_DOUBLE_EQ(segment.height(), k.segmentHeight) << k.fault;
    EXPECT_DOUBLE_EQ(segment.top(), 12) << k.fault;
    EXPECT_EQ(bar.thumbRect(), bar.segmentRectOf(0).adjusted(-1, 0, 1, 0)) << k.fault;
    if (k.segmentHeight > 2) {
      // A tap low in the segment reaches it.
      QTest::mouseClick(&bar, Qt::LeftButton, {}, QPointF(segment.center().x(), segment.bottom() - 1).toPoint());
      EXPECT_EQ(reported, std::vector<int>{3}) << k.fault;
    }
  }
  CommonTabBar filling({{1, "One"}, {2, "Two"}}, QVariant(1), QColor(0xFF80CBC4));
  filling.setFillHeight(true);
  EXPECT_EQ(filling.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(filling.minimumSizeHint().height(), 0) << "a filling bar asks for its text's height";
}

}  // namespace
