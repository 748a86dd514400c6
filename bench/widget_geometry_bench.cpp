// Card grid benchmark, a ratio against a baseline measured in the same run:
// - BM_SuperGridEditFrame: one frame of the grid in edit mode, 16 wobbling
//   cards and one dragged, counter "vsStaticPaint" against a static paint of
//   the same 16 cards at their places, painted beside every frame (goal: at
//   most 2); "baseMs" is that static paint in milliseconds.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_app.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/reorder_grid/super_grid.h"
#include "widgets/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCards = 16;
const QSize kGridSize(1280, 800);

// A dashboard card: a rounded surface with a title.
class BenchCard final : public QWidget {
 public:
  explicit BenchCard(int index) : index_(index) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = theme().scheme();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, scheme.surfaceContainer);
    painter.setFont(theme().font(TextRole::titleMedium));
    painter.setPen(scheme.onSurface);
    painter.drawText(QRectF(16, 8, width() - 32, 24), Qt::AlignVCenter,
                     QStringLiteral("Card %1").arg(index_));
  }

 private:
  int index_;
};

std::unique_ptr<SuperGrid> editGrid() {
  std::vector<SuperGridItem> items;
  for (int i = 0; i < kCards; ++i) {
    items.push_back({.key = QString::number(i),
                     .crossAxisCellCount = i % 3 == 0 ? 4 : 2,
                     .mainAxisCellCount = i % 5 == 0 ? 2 : 1,
                     .child = new BenchCard(i)});
  }
  auto grid = std::make_unique<SuperGrid>(
      std::move(items),
      grid_placement::GridSpacing{.columns = 8, .mainAxisSpacing = 16, .crossAxisSpacing = 16},
      [] {});
  grid->resize(kGridSize);
  grid->show();
  QCoreApplication::processEvents();
  return grid;
}

// The same cards painted once each at their places, without motion.
class StaticGrid final : public QWidget {
 public:
  explicit StaticGrid(const SuperGrid& grid) {
    for (int i = 0; i < grid.length(); ++i) {
      const QRectF r = grid.itemRect(i);
      QPixmap picture(r.size().toSize());
      picture.fill(Qt::transparent);
      grid.currentItems()[i].child->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
      cards_.push_back({r, picture});
    }
    resize(kGridSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const auto& [rect, picture] : cards_) painter.drawPixmap(rect.topLeft(), picture);
  }

 private:
  std::vector<std::pair<QRectF, QPixmap>> cards_;
};

double paintSeconds(QWidget& widget, QImage& target) {
  const auto start = Clock::now();
  widget.render(&target);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SuperGridEditFrame(benchmark::State& state) {
  bench::ensureApplication();
  frameClock().setManual(true);
  auto grid = editGrid();
  StaticGrid plain(*grid);
  QImage target(kGridSize, QImage::Format_ARGB32_Premultiplied);

  grid->beginDrag(1, grid->itemRect(1).center());
  grid->moveDrag(grid->itemRect(1).center() + QPointF(120, 90));
  // One full swing first: every card's pictures are made once and then reused.
  for (int frame = 0; frame < 32; ++frame) {
    frameClock().advance(16);
    paintSeconds(*grid, target);
  }
  // The baseline is painted beside every frame, so a change of the machine's load hits both alike.
  double total = 0;
  double baseline = 0;
  for (auto _ : state) {
    baseline += paintSeconds(plain, target);
    frameClock().advance(16);  // the wobble moves on every frame
    const double seconds = paintSeconds(*grid, target);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["vsStaticPaint"] = total / baseline;
  state.counters["baseMs"] = baseline / static_cast<double>(state.iterations()) * 1000;
}

}  // namespace

BENCHMARK(BM_SuperGridEditFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
