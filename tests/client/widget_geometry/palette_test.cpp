#include "widgets/palette/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <vector>

#include "widgets/motion/frame_clock.h"
#include "widgets/palette/palette_geometry.h"

namespace {

// A 250 × 250 palette: centre (125, 125), ring from R = 105 to 125, square half side (105 − 8) /
// √2.
const QSizeF kBox(250, 250);
const double kHalf = 97 / std::sqrt(2.0);

TEST(PaletteGeometryTest, FitsTheSmallerSide) {
  const auto wide = PaletteGeometry::of({400, 250});
  EXPECT_EQ(wide.center, QPointF(200, 125));
  EXPECT_DOUBLE_EQ(wide.trackRadius, 105);
  EXPECT_DOUBLE_EQ(wide.ringCenterRadius(), 115);
  EXPECT_NEAR(wide.squareHalf, kHalf, 1e-9);
  // Too small for a square: it collapses instead of turning inside out.
  EXPECT_EQ(PaletteGeometry::of({30, 30}).squareHalf, 0);
}

// Edges: the square is open (|d| = q is outside it), the ring closed (R and R + 20 count).
TEST(PaletteGeometryTest, HitTestAtTheEdges) {
  // Whole-number edges, so that the table hits them exactly.
  const PaletteGeometry g{.center = {0, 0}, .side = 250, .trackRadius = 105, .squareHalf = 68};
  const QPointF c = g.center;
  const double kHalf = 68;
  struct Case {
    QPointF d;
    PaletteArea area;
    const char* fault;
  };
  const std::vector<Case> cases{
      {{0, 0}, PaletteArea::square, "centre"},
      {{kHalf - 0.01, kHalf - 0.01}, PaletteArea::square, "just inside the corner"},
      {{kHalf, 0}, PaletteArea::none, "on the square's edge counts as inside"},
      {{0, 90}, PaletteArea::none, "the gap between square and ring selects something"},
      {{105, 0}, PaletteArea::ring, "inner edge of the ring is excluded"},
      {{0, -125}, PaletteArea::ring, "outer edge of the ring is excluded"},
      {{125.01, 0}, PaletteArea::none, "outside the ring selects a hue"},
      {{-80, -80}, PaletteArea::ring, "diagonal ring point missed"},
  };
  for (const auto& k : cases) EXPECT_EQ(g.hitTest(c + k.d), k.area) << k.fault;
}

TEST(PaletteGeometryTest, HuesAroundTheRingRunClockwiseFromTheRight) {
  struct Case {
    QPointF d;
    double hue;
  };
  for (const auto& k : std::vector<Case>{
           {{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, -1}, 315}}) {
    EXPECT_NEAR(vectorToHue(k.d), k.hue, 1e-9) << k.d.x() << "," << k.d.y();
  }
  // Round trip hue → thumb → hue, including the wrap at 360.
  const auto g = PaletteGeometry::of(kBox);
  for (double hue : {0.0, 1.0, 45.5, 90.0, 179.9, 270.0, 359.5}) {
    EXPECT_NEAR(vectorToHue(g.ringThumbCenter(hue) - g.center), hue, 1e-9) << hue;
    EXPECT_NEAR(std::hypot((g.ringThumbCenter(hue) - g.center).x(),
                           (g.ringThumbCenter(hue) - g.center).y()),
                115, 1e-9);
  }
}

TEST(PaletteGeometryTest, SquarePointAndColourRoundTrip) {
  const auto g = PaletteGeometry::of(kBox);
  for (double s : {0.0, 0.25, 0.5, 1.0}) {
    for (double v : {0.0, 0.3, 1.0}) {
      const auto back = g.squareColorAt(g.squareThumbCenter({s, v}));
      EXPECT_NEAR(back.saturation, s, 1e-12);
      EXPECT_NEAR(back.value, v, 1e-12);
    }
  }
  // Saturation grows to the right, value upwards; far outside pins to the edges.
  const auto topRight = g.squareColorAt(g.center + QPointF(kHalf, -kHalf));
  EXPECT_NEAR(topRight.saturation, 1, 1e-12);
  EXPECT_NEAR(topRight.value, 1, 1e-12);
  const auto far = g.squareColorAt({-1000, 1000});
  EXPECT_EQ(far.saturation, 0);
  EXPECT_EQ(far.value, 0);
}

TEST(PaletteGeometryTest, ColourKeepsAlphaButNeverComesOutInvisible) {
  struct Case {
    QColor previous;
    int alpha;
    const char* fault;
  };
  const std::vector<Case> cases{
      {QColor(0, 0, 0, 0), 255, "a transparent start gives an invisible colour"},
      {QColor(), 255, "no colour yet gives an invisible colour"},
      {QColor(10, 20, 30, 128), 128, "a translucent colour loses its alpha"},
      {QColor(10, 20, 30), 255, "an opaque colour loses its alpha"},
  };
  for (const auto& k : cases) {
    const QColor c = paletteColor(k.previous, 120, {1, 1});
    EXPECT_EQ(c.alpha(), k.alpha) << k.fault;
    EXPECT_EQ(c.rgb() & 0xFFFFFF, 0x00FF00u) << k.fault;
  }
}

class PaletteWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { frameClock().setManual(true); }
};

TEST_F(PaletteWidgetTest, DragFromTheSquarePinsAtTheEdgesAndWritesEveryChange) {
  Palette palette(QColor::fromHsvF(0.5f, 0.5f, 0.5f));
  palette.resize(250, 250);
  palette.show();
  QSignalSpy changed(&palette, &Palette::colorChanged);
  QTest::mousePress(&palette, Qt::LeftButton, {}, QPoint(125, 125));
  QTest::mouseMove(&palette, QPoint(2000, -2000));
  QTest::mouseRelease(&palette, Qt::LeftButton, {}, QPoint(2000, -2000));
  EXPECT_EQ(palette.saturationValue().saturation, 1);
  EXPECT_EQ(palette.saturationValue().value, 1);
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(palette.color().rgb(), QColor::fromHsvF(0.5f, 1, 1).rgb());

  // A drag that starts in the gap changes nothing, even across the square and the ring.
  changed.clear();
  QTest::mousePress(&palette, Qt::LeftButton, {}, QPoint(125, 125 + 90));
  QTest::mouseMove(&palette, QPoint(125, 125));
  QTest::mouseMove(&palette, QPoint(125 + 115, 125));
  QTest::mouseRelease(&palette, Qt::LeftButton, {}, QPoint(125 + 115, 125));
  EXPECT_EQ(changed.count(), 0);
}

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// At value 0 every hue is the same black: the thumbs must still move, and a
// transparent start must not come back invisible.
TEST_F(PaletteWidgetTest, HueMovesAtValueZeroFromATransparentStart) {
  Palette palette(QColor(0, 0, 0, 0));
  palette.resize(250, 250);
  palette.show();
  QSignalSpy changed(&palette, &Palette::colorChanged);
  QTest::mousePress(&palette, Qt::LeftButton, {}, QPoint(125, 125 + 115));  // bottom of the ring
  EXPECT_NEAR(palette.hue(), 90, 1e-9);
  QCoreApplication::processEvents();
  PaintCounter counter;
  palette.installEventFilter(&counter);
  QTest::mouseMove(&palette, QPoint(125 - 115, 125));  // left: hue 180
  QCoreApplication::processEvents();
  QTest::mouseRelease(&palette, Qt::LeftButton, {}, QPoint(125 - 115, 125));
  EXPECT_NEAR(palette.hue(), 180, 1e-9);
  EXPECT_GE(counter.paints, 1) << "the ring thumb froze at value 0";
  ASSERT_EQ(changed.count(), 1);  // black, now opaque; the hue moves do not change it
  EXPECT_EQ(changed.first().first().value<QColor>().rgba(), 0xFF000000u);
}

TEST_F(PaletteWidgetTest, CallerColourMovesNothingButLendsItsAlpha) {
  Palette palette(QColor::fromHsvF(0.25f, 1, 1));
  palette.resize(250, 250);
  palette.show();
  palette.setColor(QColor(255, 0, 0, 100));
  EXPECT_NEAR(palette.hue(), 90, 1e-3);
  QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(125 + 115, 125));  // hue 0
  EXPECT_EQ(palette.color().alpha(), 100);
  EXPECT_EQ(palette.color().rgb(), 0xFFFF0000u);
}

}  // namespace
