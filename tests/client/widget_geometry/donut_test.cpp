#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "widgets/donut/donut_chart.h"
#include "widgets/donut/donut_geometry.h"
#include "widgets/motion/frame_clock.h"

namespace {

using namespace std::chrono_literals;
constexpr double kPi = std::numbers::pi;
const QColor kUp(0xFF2196F3);
const QColor kDown(0xFF4CAF50);

TEST(DonutGeometryTest, StoredValueIsGivenPlusOne) {
  const DonutChartData zero(0, kUp);
  EXPECT_EQ(zero.value(), 1);
  EXPECT_EQ(zero.toString(), "DonutChartData{_value: 1}");
  EXPECT_EQ(DonutChartData(10, kUp), DonutChartData(10, kUp));
  EXPECT_NE(DonutChartData(10, kUp), DonutChartData(10, kDown));
  EXPECT_EQ(qHash(DonutChartData(10, kUp)), qHash(DonutChartData(10, kUp)));
}

TEST(DonutGeometryTest, LogarithmicInterpolation) {
  EXPECT_EQ(donutLogTransform(0.05), 0);
  EXPECT_NEAR(donutLogTransform(1000), 4, 1e-12);
  const std::vector<DonutChartData> from{{1000, kUp}, {10, kDown}};
  const std::vector<DonutChartData> to{{10, kUp}, {1000, kDown}};
  const auto mid = interpolateDonut(from, to, 0.5);
  const double geometricMean = std::sqrt(1001.0 * 11.0);  // about 104.93
  EXPECT_NEAR(mid[0].value(), geometricMean, 1e-9);
  EXPECT_NEAR(mid[1].value(), geometricMean, 1e-9);
  EXPECT_NEAR(interpolateDonut(from, to, 0)[0].value(), 1001, 1e-9);
  EXPECT_NEAR(interpolateDonut(from, to, 1)[0].value(), 11, 1e-9);
  // A different number of items is shown at once.
  const std::vector<DonutChartData> three{{1, kUp}, {2, kUp}, {3, kUp}};
  EXPECT_EQ(interpolateDonut(from, three, 0.5), three);
  EXPECT_TRUE(interpolateDonut(from, {}, 0.5).empty());
}

// A 120 × 100 box with stroke 10: centre line diameter 90, gap 2 asin(10/90) × 1.2.
TEST(DonutGeometryTest, ArcAnglesForSeveralValueSets) {
  const double gap = 2 * std::asin(10.0 / 90.0) * 1.2;
  struct Case {
    std::vector<DonutChartData> data;
    std::vector<double> sweeps;  // shares of the angle left after the gaps
    const char* fault;
  };
  const std::vector<Case> cases{
      {{{5, kUp}}, {1}, "one item: a full ring minus one gap"},
      {{{0, kUp}, {0, kDown}}, {0.5, 0.5}, "zeros vanish instead of sharing equally"},
      {{{10, kUp}, {0, kDown}}, {11.0 / 12, 1.0 / 12}, "the stored value is not given + 1"},
      {{{1, kUp}, {2, kDown}, {4, kUp}},
       {2.0 / 10, 3.0 / 10, 5.0 / 10},
       "shares out of proportion"},
  };
  for (const auto& k : cases) {
    const auto ring = donutRing(k.data, {120, 100}, 10);
    EXPECT_DOUBLE_EQ(ring.diameter, 90) << k.fault;
    EXPECT_NEAR(ring.gap, gap, 1e-12) << k.fault;
    ASSERT_EQ(ring.arcs.size(), k.sweeps.size()) << k.fault;
    const double share = 2 * kPi - k.data.size() * gap;
    double start = -kPi / 2 + gap / 2;
    for (std::size_t i = 0; i < k.sweeps.size(); ++i) {
      EXPECT_NEAR(ring.arcs[i].start, start, 1e-12) << k.fault << " arc " << i;
      EXPECT_NEAR(ring.arcs[i].sweep, k.sweeps[i] * share, 1e-12) << k.fault << " arc " << i;
      start += ring.arcs[i].sweep + gap;
    }
    // The ring closes: the last arc ends a half gap before twelve o'clock.
    EXPECT_NEAR(start, 3 * kPi / 2 + gap / 2, 1e-9) << k.fault;
  }
}

// A chart too small for its stroke or its gaps draws nothing rather than NaN angles.
TEST(DonutGeometryTest, TinyChartsDrawNothing) {
  const std::vector<DonutChartData> two{{1, kUp}, {1, kDown}};
  for (const QSizeF size : {QSizeF(0, 0), QSizeF(10, 10), QSizeF(20, 20), QSizeF(-5, 30)}) {
    const auto ring = donutRing(two, size, 10);
    EXPECT_TRUE(ring.arcs.empty()) << size.width();
    EXPECT_FALSE(std::isnan(ring.gap));
  }
  // Just big enough: every angle is a number.
  const auto small = donutRing(two, {24, 24}, 10);
  for (const auto& arc : small.arcs)
    EXPECT_TRUE(std::isfinite(arc.start) && std::isfinite(arc.sweep));
  // Many items whose gaps alone would close the ring.
  const std::vector<DonutChartData> many(12, DonutChartData(1, kUp));
  EXPECT_TRUE(donutRing(many, {30, 30}, 10).arcs.empty());
  // A zero total (stored values from an interpolation) draws nothing.
  EXPECT_TRUE(donutRing({DonutChartData::stored(0, kUp)}, {100, 100}, 10).arcs.empty());
}

TEST(DonutChartTest, AnimatesNewDataOverItsDuration) {
  frameClock().setManual(true);
  DonutChart chart({{1000, kUp}, {10, kDown}}, 300ms);
  chart.resize(100, 100);
  EXPECT_NEAR(chart.shownData()[0].value(), 1001, 1e-9) << "nothing moves before the first change";
  chart.setData({{10, kUp}, {1000, kDown}});
  frameClock().advance(150);
  EXPECT_NEAR(chart.progress(), 0.5, 1e-9);
  EXPECT_NEAR(chart.shownData()[0].value(), chart.shownData()[1].value(), 1e-9);
  frameClock().advance(200);
  EXPECT_NEAR(chart.shownData()[1].value(), 1001, 1e-9);
  // Equal contents restart the run and change nothing visible.
  chart.setData({{10, kUp}, {1000, kDown}});
  frameClock().advance(100);
  EXPECT_NEAR(chart.shownData()[1].value(), 1001, 1e-9);
  EXPECT_LT(chart.progress(), 1);
}

}  // namespace
