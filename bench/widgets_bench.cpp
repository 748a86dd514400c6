// Widget library benchmarks. Each iteration measures the subject and its
// baseline one after the other, so the ratio holds on a busy machine too; the
// times are the painting thread's CPU time.
// - BM_ScaffoldPagePaint: painting a scaffold page of 30 cards with chips
//   (cards with kept pictures, and cards painting every frame); counter
//   "vsPlainLabels" against a plain QWidget page of 30 QLabels.
// - BM_BlurredOverlayFrame: one frame of a dialog over its blurred 1280×800
//   page; counter "vsPlainGrab" against a plain grab of the page.
// - BM_BlurredOverlayOpen: opening that overlay (the page's picture taken and
//   blurred once); same baseline, and "blurVsPlainGrab" for the blur alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <ctime>
#include <memory>

#include "bench_app.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/common_chip.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/blur.h"
#include "widgets/paint/paint_cache.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/text_cache.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kCards = 30;
constexpr int kColumns = 3;
constexpr double kCardRadius = 12;
const QSize kPageSize(1280, 800);

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

template <class F>
double timed(F run) {
  const double start = threadSeconds();
  run();
  return threadSeconds() - start;
}

// A card as the screens paint one: a rounded surface with a title and a chip.
class BenchCard final : public QWidget {
 public:
  BenchCard(int index, bool cached) : title_(QStringLiteral("Proxy group %1").arg(index)), cached_(cached) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 40, 16, 8);
    column->addWidget(new CommonChip(QStringLiteral("DIRECT %1").arg(index), ChipType::action, [] {}), 0,
                      Qt::AlignLeft);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!cached_) {
      draw(painter);
      return;
    }
    cache_.paint(painter, size(), qHashMulti(0, theme().generation(), title_), [this](QPainter& p) { draw(p); });
  }

  void draw(QPainter& painter) const {
    const auto& scheme = theme().scheme();
    fillRoundedRect(painter, QRectF(rect()), kCardRadius, scheme.surfaceContainer);
    painter.setPen(scheme.onSurface);
    drawCachedText(painter, QPointF(16, 8), title_, theme().font(TextRole::titleMedium));
  }

 private:
  QString title_;
  bool cached_;
  PaintCache cache_;
};

std::unique_ptr<QWidget> scaffoldPage(bool cachedCards = true) {
  auto* body = new QWidget();
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(8);
  for (int i = 0; i < kCards; ++i) grid->addWidget(new BenchCard(i, cachedCards), i / kColumns, i % kColumns);
  static SharedFunction<void(const QString&)> onSearch([](const QString&) {});
  auto page = std::make_unique<CommonScaffold>(CommonScaffold::Options{
      .title = QStringLiteral("Proxies"),
      .body = body,
      .searchState = AppBarSearchState{.onSearch = onSearch, .autoAddSearch = true},
  });
  page->addKeyword(QStringLiteral("chrome"));
  page->addKeyword(QStringLiteral("DIRECT"));
  return page;
}

std::unique_ptr<QWidget> plainLabelsPage() {
  auto page = std::make_unique<QWidget>();
  auto* grid = new QGridLayout(page.get());
  for (int i = 0; i < kCards; ++i) {
    grid->addWidget(new QLabel(QStringLiteral("Proxy group %1").arg(i)), i / kColumns, i % kColumns);
  }
  return page;
}

void prepare(QWidget& page) {
  page.resize(kPageSize);
  page.show();
  QCoreApplication::processEvents();
}

// Argument 1: the cards keep their pictures (PaintCache), as the library's own
// chips do; 0: every card paints itself on every frame.
void BM_ScaffoldPagePaint(benchmark::State& state) {
  bench::ensureApplication();
  auto page = scaffoldPage(state.range(0) != 0);
  auto plain = plainLabelsPage();
  prepare(*page);
  prepare(*plain);
  QImage target(kPageSize, QImage::Format_ARGB32_Premultiplied);
  double subject = 0;
  double baseline = 0;
  for (auto _ : state) {
    baseline += timed([&] { plain->render(&target); });
    const double seconds = timed([&] { page->render(&target); });
    state.SetIterationTime(seconds);
    subject += seconds;
  }
  state.counters["vsPlainLabels"] = subject / baseline;
}

struct OverlayScene {
  // The application object comes first: the navigator is a widget.
  bool application = (bench::ensureApplication(), true);
  Navigator navigator;
  QWidget* page = nullptr;

  OverlayScene() {
    navigator.resize(kPageSize);
    page = scaffoldPage().release();
    navigator.setRoot(page);
    navigator.show();
    QCoreApplication::processEvents();
  }
  void openDialog() {
    auto* text = new QLabel(QStringLiteral("Are you sure you want to delete the current profile?"));
    text->setWordWrap(true);
    navigator.showModalRoute(new CommonDialog(QStringLiteral("tip"), text,
                                              {new TextButton(QStringLiteral("Cancel")),
                                               new TextButton(QStringLiteral("Confirm"))}),
                             commonDialogOptions(true));
    frameClock().pump(300);
    QCoreApplication::processEvents();
  }
};

void grabOf(QWidget& widget) {
  const QPixmap shot = widget.grab();
  benchmark::DoNotOptimize(shot.cacheKey());
}

void BM_BlurredOverlayFrame(benchmark::State& state) {
  OverlayScene scene;
  scene.openDialog();
  double subject = 0;
  double baseline = 0;
  for (auto _ : state) {
    baseline += timed([&] { grabOf(*scene.page); });
    // The whole frame: the blurred page, the barrier and the dialog.
    const double seconds = timed([&] { grabOf(scene.navigator); });
    state.SetIterationTime(seconds);
    subject += seconds;
  }
  state.counters["vsPlainGrab"] = subject / baseline;
}

void BM_BlurredOverlayOpen(benchmark::State& state) {
  OverlayScene scene;
  double subject = 0;
  double blur = 0;
  double baseline = 0;
  for (auto _ : state) {
    baseline += timed([&] { grabOf(*scene.page); });
    QImage shot;
    const double grabbed = timed([&] { shot = scene.navigator.grab().toImage(); });
    const double blurred = timed([&] {
      const QImage image = commonFilter(shot);
      benchmark::DoNotOptimize(image.constBits());
    });
    state.SetIterationTime(grabbed + blurred);
    subject += grabbed + blurred;
    blur += blurred;
  }
  state.counters["vsPlainGrab"] = subject / baseline;
  state.counters["blurVsPlainGrab"] = blur / baseline;
}

}  // namespace

BENCHMARK(BM_ScaffoldPagePaint)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurredOverlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurredOverlayOpen)->UseManualTime()->Unit(benchmark::kMillisecond);
