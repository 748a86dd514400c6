// Widget parts benchmarks, each a ratio against a plain QListView over the same
// strings measured in the same iterations:
// - BM_InputPageOpen: building, showing and painting an input page of 20,000
//   rules; counter "vsListView" against a QListView with a QStringListModel.
// - BM_InputPageScrollFrame: one frame of scrolling the page down by a page;
//   counter "vsListView" against the same scroll of the QListView.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <chrono>
#include <memory>

#include "bench_app.h"
#include "l10n/app_localizations.h"
#include "widgets/input/input_pages.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRules = 20000;
const QSize kPageSize(800, 900);

// The application object of the benchmark program (another file may have made it) and the texts.
void ensureApplication() {
  bench::ensureApplication();
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
}

const QStringList& rules() {
  static const QStringList list = [] {
    QStringList r;
    r.reserve(kRules);
    for (int i = 0; i < kRules; ++i) r << QStringLiteral("DOMAIN-SUFFIX,host%1.example.com,PROXY").arg(i);
    return r;
  }();
  return list;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Opens, shows and paints one frame of a widget made by `make`.
template <class Make>
double openSeconds(Make make, QImage& target) {
  const auto start = Clock::now();
  std::unique_ptr<QWidget> widget(make());
  widget->resize(kPageSize);
  widget->show();
  QCoreApplication::processEvents();
  widget->render(&target);
  return seconds(start);
}

QWidget* makeListView() {
  auto* view = new QListView();
  view->setUniformItemSizes(true);
  view->setModel(new QStringListModel(rules(), view));
  return view;
}

QWidget* makeInputPage() { return new ListInputPage(QStringLiteral("Rules"), rules()); }

void BM_InputPageOpen(benchmark::State& state) {
  ensureApplication();
  QImage target(kPageSize, QImage::Format_ARGB32_Premultiplied);
  // Both once, so that neither pays for the first build of its kind.
  openSeconds(makeListView, target);
  openSeconds(makeInputPage, target);
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    baseline += openSeconds(makeListView, target);
    const double s = openSeconds(makeInputPage, target);
    state.SetIterationTime(s);
    subject += s;
  }
  state.counters["vsListView"] = subject / baseline;
}

// One frame of scrolling down by a page: move the bar, paint the viewport.
double scrollFrameSeconds(QAbstractScrollArea* area, QImage& target) {
  const auto start = Clock::now();
  QScrollBar* bar = area->verticalScrollBar();
  bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
  area->viewport()->render(&target);
  return seconds(start);
}

void BM_InputPageScrollFrame(benchmark::State& state) {
  ensureApplication();
  QImage target(kPageSize, QImage::Format_ARGB32_Premultiplied);
  std::unique_ptr<QWidget> list(makeListView());
  std::unique_ptr<QWidget> page(makeInputPage());
  for (QWidget* w : {list.get(), page.get()}) {
    w->resize(kPageSize);
    w->show();
  }
  QCoreApplication::processEvents();
  auto* listView = static_cast<QListView*>(list.get());
  auto* pageView = static_cast<ListInputPage*>(page.get())->view();
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    baseline += scrollFrameSeconds(listView, target);
    const double s = scrollFrameSeconds(pageView, target);
    state.SetIterationTime(s);
    subject += s;
  }
  state.counters["vsListView"] = subject / baseline;
}

}  // namespace

BENCHMARK(BM_InputPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputPageScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
