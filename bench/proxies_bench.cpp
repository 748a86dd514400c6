// Proxies page benchmarks on 5,000 proxies in 100 groups, each a ratio against
// a plain QListView with the default delegate and uniform item sizes (as a
// plain list of one-line rows is written) over the same 5,000 names, measured
// in the same iterations:
// - BM_ProxiesPageOpen / BM_ProxiesListOpen: building, showing and painting
//   the page in the tab layout / the list layout with every group unfolded;
//   counter "vsListView" (goal at most 1.2).
// - BM_ProxiesListScrollFrame / BM_ProxiesGridScrollFrame: one frame of
//   scrolling by a page; counter "vsListView" against the same scroll of the
//   QListView (goal at most 1.2).
// - BM_ProxiesDelayBatch: 5,000 delay results stored as one batch and the frame
//   that shows them; counter "vsModelReset" against a model reset of the
//   QListView and the frame that shows the new rows (goal at most 1.2);
//   "cpuVsModelReset" the same in the interface thread's processor time, which
//   a loaded machine disturbs less than wall time.
// - BM_ProxiesResidentMemory: heap memory (every arena of the allocator) the
//   open page adds inside a shown window, the caches of its cards on screen
//   included (each page owns them); counter "rssVsListView" (goal at most 1.5).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <chrono>
#include <ctime>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

#include "bench_app.h"
#include "bench_seed.h"
#include "cells/cell.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_group_view.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGroups = bench::kSeedGroups;
constexpr int kPerGroup = bench::kSeedPerGroup;
const QSize kPageSize(1024, 768);

// The benchmark program's application object, with English texts.
void ensureApplication() {
  bench::ensureApplication();
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Delivers what one side left pending (a repaint of its window that its own
// frame already showed), outside both timings, so that the side measured next
// does not pay for it.
void settleUntimed() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1000); }

// The processor time of the calling thread.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Heap bytes in use in every arena of the allocator (small blocks and mapped
// ones), read from malloc_info's totals: memory a worker thread allocates sits
// in an arena of its own, which mallinfo2 leaves out. Unlike the resident set,
// it does not hide what reuses memory freed by an earlier build.
double heapBytes() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return 0;
  const bool written = malloc_info(0, out) == 0;
  std::fclose(out);
  const std::string xml = written && text ? std::string(text, size) : std::string();
  std::free(text);
  // The totals follow the last arena: free blocks in fast bins and in the other
  // bins (the top chunk among them), mapped blocks, and the memory the arenas hold.
  const auto total = [&xml](const char* tag) -> double {
    const auto at = xml.rfind(tag);
    if (at == std::string::npos) return 0;
    const auto value = xml.find("size=\"", at);
    return value == std::string::npos ? 0 : std::strtod(xml.c_str() + value + 6, nullptr);
  };
  const double held = total("<system type=\"current\"");
  const double freeFast = total("<total type=\"fast\"");
  const double freeRest = total("<total type=\"rest\"");
  const double mapped = total("<total type=\"mmap\"");
  return held - freeFast - freeRest + mapped;
}

const QStringList& names() { return bench::proxyNames(); }

void seed(ProxiesType type, bool unfoldAll) { bench::seedProxies(type, unfoldAll, kPageSize); }

struct Plain {
  std::unique_ptr<QStringListModel> model;
  std::unique_ptr<QListView> view;
  void build() {
    // The view's model owns its own copy of the names, as the page's state does.
    QStringList own;
    own.reserve(names().size());
    for (const auto& name : names()) own << QString(name.constData(), name.size());
    model = std::make_unique<QStringListModel>(own);
    view = std::make_unique<QListView>();
    view->setUniformItemSizes(true);
    view->setModel(model.get());
    view->resize(kPageSize);
    view->show();
    // Shown the way the page is: the events of its first frame delivered.
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view->grab());
  }
};

struct Page {
  std::unique_ptr<proxies::ProxiesView> view;
  void build() {
    view = std::make_unique<proxies::ProxiesView>();
    view->resize(kPageSize);
    view->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view->grab());
  }
};

void openBench(benchmark::State& state, ProxiesType type, bool unfoldAll) {
  ensureApplication();
  seed(type, unfoldAll);
  bench::openRatio<Plain, Page>(state);
}

void BM_ProxiesPageOpen(benchmark::State& state) { openBench(state, ProxiesType::tab, false); }
void BM_ProxiesListOpen(benchmark::State& state) { openBench(state, ProxiesType::list, true); }

// One frame of the plain view scrolled by a page, down then back.
double plainScrollFrame(Plain& plain, bool down) {
  auto* bar = plain.view->verticalScrollBar();
  const auto start = Clock::now();
  bar->setValue(down ? bar->value() + bar->pageStep() : bar->value() - bar->pageStep());
  benchmark::DoNotOptimize(plain.view->viewport()->grab());
  return seconds(start);
}

template <class Canvas>
void scrollBench(benchmark::State& state, ProxiesType type, Canvas* (*canvasOf)(proxies::ProxiesView&)) {
  ensureApplication();
  seed(type, true);
  Plain plain;
  plain.build();
  plain.view->verticalScrollBar()->setValue(plain.view->verticalScrollBar()->maximum() / 2);
  Page page;
  page.build();
  Canvas* canvas = canvasOf(*page.view);
  if (canvas == nullptr) {
    state.SkipWithError("no canvas");
    return;
  }
  canvas->jumpTo(canvas->maxScrollExtent() / 2);
  const double step = canvas->viewport()->height();
  double subject = 0, baseline = 0;
  bool down = true;
  for (auto _ : state) {
    baseline += plainScrollFrame(plain, down);
    const auto start = Clock::now();
    canvas->jumpTo(canvas->position() + (down ? step : -step));
    benchmark::DoNotOptimize(canvas->viewport()->grab());
    const double took = seconds(start);
    subject += took;
    state.SetIterationTime(took);
    down = !down;
  }
  state.counters["vsListView"] = subject / baseline;
}

proxies::ProxiesListView* listOf(proxies::ProxiesView& view) { return view.listView(); }
proxies::ProxyGroupView* gridOf(proxies::ProxiesView& view) {
  return view.tabView() ? view.tabView()->currentPage() : nullptr;
}

void BM_ProxiesListScrollFrame(benchmark::State& state) { scrollBench(state, ProxiesType::list, &listOf); }

void BM_ProxiesGridScrollFrame(benchmark::State& state) { scrollBench(state, ProxiesType::tab, &gridOf); }

void BM_ProxiesDelayBatch(benchmark::State& state) {
  ensureApplication();
  seed(ProxiesType::list, true);
  Plain plain;
  plain.build();
  Page page;
  page.build();
  auto* list = page.view->listView();
  const QString url = appSettingProvider().value().testUrl;
  double subject = 0, baseline = 0, storing = 0, subjectCpu = 0, baselineCpu = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    {
      QStringList next = names();
      next.front() = QString::number(round);
      const auto start = Clock::now();
      const double cpu = threadSeconds();
      plain.model->setStringList(next);
      // The view lays its rows out again from a posted event; grabbed before
      // that event it would show an empty frame.
      QCoreApplication::processEvents();
      benchmark::DoNotOptimize(plain.view->viewport()->grab());
      baselineCpu += threadSeconds() - cpu;
      baseline += seconds(start);
    }
    // The results as they arrived; stored as the group test stores one turn's results.
    std::vector<Delay> batch;
    batch.reserve(kGroups * kPerGroup);
    for (int i = 0; i < kGroups * kPerGroup; ++i)
      batch.push_back(Delay{.name = names()[i], .url = url, .value = 40 + (i + round) % 500});
    settleUntimed();
    const auto start = Clock::now();
    const double cpu = threadSeconds();
    delayDataSourceProvider().setDelays(batch);
    const double stored = seconds(start);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(list->viewport()->grab());
    subjectCpu += threadSeconds() - cpu;
    const double took = seconds(start);
    storing += stored;
    subject += took;
    state.SetIterationTime(took);
    settleUntimed();
  }
  state.counters["vsModelReset"] = subject / baseline;
  state.counters["cpuVsModelReset"] = subjectCpu / baselineCpu;
  // The share of storing the results (the rest is the frame that shows them).
  state.counters["storeShare"] = storing / subject;
}

void BM_ProxiesResidentMemory(benchmark::State& state) {
  ensureApplication();
  seed(ProxiesType::list, true);
  // Both are measured inside one window shown beforehand, so that neither pays
  // for the window's backing store.
  QWidget host;
  host.resize(kPageSize);
  host.show();
  QCoreApplication::processEvents();
  const auto fill = [&host](QWidget* child) {
    child->setParent(&host);
    child->setGeometry(host.rect());
    child->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(host.grab());
  };
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    const double before = heapBytes();
    QStringList own;
    for (const auto& name : names()) own << QString(name.constData(), name.size());
    QStringListModel model(own);
    own.clear();
    auto* plain = new QListView();
    plain->setUniformItemSizes(true);
    plain->setModel(&model);
    fill(plain);
    baseline += std::max(heapBytes() - before, 4096.0);
    delete plain;

    const double middle = heapBytes();
    auto* page = new proxies::ProxiesView();
    fill(page);
    subject += std::max(heapBytes() - middle, 4096.0);
    delete page;
  }
  state.counters["rssVsListView"] = subject / baseline;
  state.counters["pageBytes"] = subject / static_cast<double>(state.iterations());
  state.counters["listViewBytes"] = baseline / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ProxiesPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProxiesListOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProxiesListScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ProxiesGridScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ProxiesDelayBatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProxiesResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
