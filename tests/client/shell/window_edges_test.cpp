/*
 * Checks the resizing of a frameless window in two layers. WindowEdges::at and
 * WindowEdges::resized are tested with tables of plain geometry: which edges a point grabs, and
 * which rectangle a drag from them gives. The fixture then puts WindowEdges on a shown window and
 * sends mouse events to it, with a callback that records the edges and answers whether the system
 * took the resize over.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "common/window.h"
#include "manager/window_edges.h"

// The frameless main window resizes from its edges.
namespace {

constexpr int kBorder = WindowEdges::kBorder;

// The band is half open: on the left, kBorder - 0.5 is still in it and kBorder is not. On the
// right, x runs to 399 for a width of 400, so 400 is already outside and gives no edge. A point in
// two bands gives both edges.
TEST(WindowEdges, PointsNearAnEdgeOrCornerResizeFromIt) {
  const QSize size(400, 500);
  struct Case {
    const char* what;
    QPointF point;
    Qt::Edges edges;
  };
  const Case cases[] = {
      {"inside", {200, 250}, {}},
      {"just inside the band on the left", {kBorder - 0.5, 250}, Qt::LeftEdge},
      {"just past the band on the left", {kBorder, 250}, {}},
      {"right", {399, 250}, Qt::RightEdge},
      {"top", {200, 0}, Qt::TopEdge},
      {"bottom", {200, 499}, Qt::BottomEdge},
      {"top-left corner", {1, 1}, Qt::TopEdge | Qt::LeftEdge},
      {"bottom-right corner", {399, 499}, Qt::BottomEdge | Qt::RightEdge},
      {"outside the window", {-1, 250}, {}},
      {"outside past the right", {400, 250}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowEdges::at(size, c.point, kBorder), c.edges) << c.what;
}

TEST(WindowEdges, ADragKeepsTheMinimumSizeAndTheOppositeEdges) {
  const QRect start(100, 100, 500, 600);
  const QSize minimum = Window::kMinimumSize;
  // Qt's own upper limit for widgets, so the maximum plays no part in these cases.
  const QSize maximum(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  struct Case {
    const char* what;
    Qt::Edges edges;
    QPoint delta;
    QRect expected;
  };
  // When the minimum stops a drag, the dragged edge stops and the opposite one stays. From the
  // left by 300, the width would be 500 - 300 = 200, so it is held at 380; the right side stays at
  // 100 + 500 = 600, which puts the left at 600 - 380 = 220. Movement across the edge's direction
  // is ignored, like the 7 in the first case.
  const Case cases[] = {
      {"wider to the right", Qt::RightEdge, {50, 7}, {100, 100, 550, 600}},
      {"narrower from the left: the right edge stays", Qt::LeftEdge, {60, 0}, {160, 100, 440, 600}},
      {"from the left past the minimum", Qt::LeftEdge, {300, 0}, {220, 100, 380, 600}},
      {"from the bottom past the minimum", Qt::BottomEdge, {0, -500}, {100, 100, 500, 400}},
      {"from the top-left corner past both minimums", Qt::TopEdge | Qt::LeftEdge, {400, 400},
       {220, 300, 380, 400}},
      {"larger from the top", Qt::TopEdge, {0, -40}, {100, 60, 500, 640}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowEdges::resized(start, c.edges, c.delta, minimum, maximum), c.expected) << c.what;
}

class WindowEdgesOnAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // A child fills the window to its edges, as the header and pages do.
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    child_ = new QPushButton(QStringLiteral("content"));
    child_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(child_);
    QObject::connect(child_, &QPushButton::pressed, [this] { ++childPresses_; });
    window_->setMinimumSize(Window::kMinimumSize);
    window_->resize(500, 600);
    // systemResizes_ is read at each call, so a test can still change the answer after SetUp. True
    // means that the system does the resize, false leaves it to WindowEdges.
    new WindowEdges(window_.get(), [this](QWindow*, Qt::Edges edges) {
      started_.push_back(edges);
      return systemResizes_;
    });
    window_->show();
    // Mouse events are sent to the native window, so it has to be on screen before a test starts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Null until the native window exists, so it is of use only after show(). Events sent here pass
  // through Qt's window handling instead of going straight to the button.
  [[nodiscard]] QWindow* handle() const { return window_->windowHandle(); }

  std::unique_ptr<QWidget> window_;
  // Owned by window_ through its layout.
  QPushButton* child_ = nullptr;
  std::vector<Qt::Edges> started_;
  bool systemResizes_ = true;
  int childPresses_ = 0;
};

TEST_F(WindowEdgesOnAWindow, APressOnAnEdgeStartsTheSystemResizeAndTheContentGetsNone) {
  // x = 499 is the last column of the 500 wide window.
  QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(499, 300));
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(499, 300));
  EXPECT_EQ(started_, std::vector<Qt::Edges>{Qt::RightEdge});
  EXPECT_EQ(childPresses_, 0);

  // Inside, the press is the content's.
  QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(250, 300));
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(250, 300));
  EXPECT_EQ(started_.size(), 1U);
  EXPECT_EQ(childPresses_, 1);

  // A maximised window has no edges to drag.
  window_->setWindowState(Qt::WindowMaximized);
  // At normal size this point would grab the left edge; the count of starts must stay at 1.
  QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(0, 300));
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(0, 300));
  EXPECT_EQ(started_.size(), 1U);
}

TEST_F(WindowEdgesOnAWindow, WithoutASystemResizeTheDragResizesDownToTheMinimum) {
  systemResizes_ = false;
  const QRect before = window_->geometry();
  QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(1, 300));
  // The pointer moves 300 to the right from the left edge, which would leave a width of 200, so
  // the drag must end at the minimum width.
  QTest::mouseMove(handle(), QPoint(301, 300));
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(301, 300));
  EXPECT_EQ(started_, std::vector<Qt::Edges>{Qt::LeftEdge});
  EXPECT_EQ(window_->width(), Window::kMinimumSize.width());
  // Checked apart from the width: a window that kept its left side and shrank would pass the line
  // above.
  EXPECT_EQ(window_->geometry().right(), before.right()) << "the opposite edge stays";
  EXPECT_EQ(childPresses_, 0);
}

}  // namespace
