// The added-rules page with 20,000 rules, each a ratio against a plain
// QListView with the default delegate and uniform item sizes over the same
// 20,000 lines, measured in the same iterations:
// - BM_AddedRulesOpen: building, showing and painting the page; counter
//   "vsListView" (goal at most 1.2).
// - BM_AddedRulesScrollFrame: one frame of scrolling by a page; counter
//   "vsListView" against the same scroll of the QListView (goal at most 1.2).

#include <benchmark/benchmark.h>

#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_app.h"
#include "features/overwrite/rule_widgets.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "views/config/added_rules_view.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRules = 20000;
const QSize kPageSize(1024, 768);

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const std::vector<Rule>& rules() {
  static const std::vector<Rule> list = [] {
    std::vector<Rule> made;
    made.reserve(kRules);
    for (int i = 0; i < kRules; ++i) {
      made.push_back(Rule{.id = QStringLiteral("rule-%1").arg(i),
                          .value = QStringLiteral("DOMAIN-SUFFIX,host-%1.example.com,DIRECT").arg(i)});
    }
    return made;
  }();
  return list;
}

// The 20,000 rules stored for one benchmark; the rules before them come back
// when it ends, so the benchmarks after it do not run beside them.
class Seeded {
 public:
  Seeded() {
    bench::ensureApplication();
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    kept_ = rulesProvider().value();
    rulesProvider().set(rules());
  }
  ~Seeded() { rulesProvider().set(kept_); }
  Seeded(const Seeded&) = delete;
  Seeded& operator=(const Seeded&) = delete;

 private:
  std::vector<Rule> kept_;
};

struct Plain {
  std::unique_ptr<QStringListModel> model;
  std::unique_ptr<QListView> view;
  void build() {
    QStringList lines;
    lines.reserve(kRules);
    for (const auto& rule : rules()) lines << rule.value;
    model = std::make_unique<QStringListModel>(lines);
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
  std::unique_ptr<AddedRulesView> view;
  void build() {
    view = std::make_unique<AddedRulesView>();
    view->resize(kPageSize);
    view->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view->grab());
  }
};

void BM_AddedRulesOpen(benchmark::State& state) {
  const Seeded seeded;
  bench::openRatio<Plain, Page>(state);
}

void BM_AddedRulesScrollFrame(benchmark::State& state) {
  const Seeded seeded;
  Plain plain;
  plain.build();
  QScrollBar* plainBar = plain.view->verticalScrollBar();
  plainBar->setValue(plainBar->maximum() / 2);
  Page page;
  page.build();
  QScrollBar* bar = page.view->scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  double subject = 0, baseline = 0;
  bool down = true;
  for (auto _ : state) {
    {
      const auto start = Clock::now();
      plainBar->setValue(plainBar->value() + (down ? plainBar->pageStep() : -plainBar->pageStep()));
      benchmark::DoNotOptimize(plain.view->viewport()->grab());
      baseline += seconds(start);
    }
    const auto start = Clock::now();
    bar->setValue(bar->value() + (down ? bar->pageStep() : -bar->pageStep()));
    benchmark::DoNotOptimize(page.view->scrollArea()->viewport()->grab());
    const double took = seconds(start);
    subject += took;
    state.SetIterationTime(took);
    down = !down;
  }
  state.counters["vsListView"] = subject / baseline;
}

}  // namespace

BENCHMARK(BM_AddedRulesOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AddedRulesScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
