// Widget library benchmarks, each a ratio against a baseline measured in the
// same run:
// - BM_ScaffoldPagePaint: painting a scaffold page of 30 cards with chips,
//   counter "vsPlainLabels" against a plain QWidget page of 30 QLabels.
// - BM_BlurredOverlayFrame: one frame of a dialog over its blurred 1280×800
//   page, counter "vsPlainGrab" against a plain grab of the page.
// - BM_BlurredOverlayOpen: opening it (the page's picture taken and blurred),
//   same baseline.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/common_chip.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/blur.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCards = 30;
constexpr int kColumns = 3;
const QSize kPageSize(1280, 800);

// Widgets need a QApplication, made before any benchmark asks for a core one.
[[maybe_unused]] const bool kApplication = [] {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "norvale_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole run
  Theme::registerFonts();
  frameClock().setManual(true);
  return true;
}();

// A card as the screens paint them: a rounded surface with a title, a subtitle and a chip.
class BenchCard final : public QWidget {
 public:
  explicit BenchCard(int index) : index_(index) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 40, 16, 8);
    column->addWidget(new CommonChip(QStringLiteral("DIRECT %1").arg(index), ChipType::action, [] {}), 0,
                      Qt::AlignLeft);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = theme().scheme();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, scheme.surfaceContainer);
    painter.setFont(theme().font(TextRole::titleMedium));
    painter.setPen(scheme.onSurface);
    painter.drawText(QRectF(16, 8, width() - 32, 24), Qt::AlignVCenter, QStringLiteral("Proxy group %1").arg(index_));
  }

 private:
  int index_;
};

std::unique_ptr<QWidget> scaffoldPage() {
  auto* body = new QWidget();
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(8);
  for (int i = 0; i < kCards; ++i) grid->addWidget(new BenchCard(i), i / kColumns, i % kColumns);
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

double paintSeconds(QWidget& page, QImage& target) {
  const auto start = Clock::now();
  page.render(&target);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median of repeated runs of `run` (seconds each).
template <class F>
double median(F run, int count = 31) {
  std::vector<double> runs;
  for (int i = 0; i < count; ++i) runs.push_back(run());
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

void BM_ScaffoldPagePaint(benchmark::State& state) {
  auto page = scaffoldPage();
  auto plain = plainLabelsPage();
  prepare(*page);
  prepare(*plain);
  QImage target(kPageSize, QImage::Format_ARGB32_Premultiplied);
  const double baseline = median([&] { return paintSeconds(*plain, target); });
  double total = 0;
  for (auto _ : state) {
    const double seconds = paintSeconds(*page, target);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["vsPlainLabels"] = total / static_cast<double>(state.iterations()) / baseline;
}

struct OverlayScene {
  Navigator navigator;
  QWidget* page = nullptr;

  OverlayScene() {
    navigator.resize(kPageSize);
    auto owned = scaffoldPage();
    page = owned.release();
    navigator.setRoot(page);
    navigator.show();
    QCoreApplication::processEvents();
  }
  void openDialog() {
    auto* text = new QLabel(QStringLiteral("Are you sure you want to delete the current profile?"));
    text->setWordWrap(true);
    navigator.showModalRoute(new CommonDialog(QStringLiteral("tip"), text, {new TextButton(QStringLiteral("Cancel")),
                                                                            new TextButton(QStringLiteral("Confirm"))}),
                             commonDialogOptions(true));
    frameClock().pump(300);
    QCoreApplication::processEvents();
  }
};

double plainGrabSeconds(QWidget& page) {
  const auto start = Clock::now();
  const QPixmap shot = page.grab();
  benchmark::DoNotOptimize(shot.cacheKey());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BlurredOverlayFrame(benchmark::State& state) {
  OverlayScene scene;
  const double baseline = median([&] { return plainGrabSeconds(*scene.page); });
  scene.openDialog();
  double total = 0;
  for (auto _ : state) {
    const double seconds = plainGrabSeconds(scene.navigator);  // the whole frame: page, blur, barrier, dialog
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["vsPlainGrab"] = total / static_cast<double>(state.iterations()) / baseline;
}

void BM_BlurredOverlayOpen(benchmark::State& state) {
  OverlayScene scene;
  const double baseline = median([&] { return plainGrabSeconds(*scene.page); });
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const QImage blurred = commonFilter(scene.navigator.grab().toImage());
    benchmark::DoNotOptimize(blurred.constBits());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["vsPlainGrab"] = total / static_cast<double>(state.iterations()) / baseline;
}

}  // namespace

BENCHMARK(BM_ScaffoldPagePaint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurredOverlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurredOverlayOpen)->UseManualTime()->Unit(benchmark::kMillisecond);
