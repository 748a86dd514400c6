// The connections and logs pages beside a plain QListView over the same rows,
// both measured in the same iterations:
// - BM_ConnectionsRefresh: one refresh of 1,000 open connections (their
//   traffic figures changed, as the once-a-second fetch brings them) and the
//   frame that shows it; counter "vsListView" against a QListView whose
//   QStringListModel gets the same rows as text (goal at most 2).
// - BM_LogsFilterTyped: a filter typed letter by letter into the search field
//   of the logs page over 10,000 lines, each letter's frame included, then
//   cleared; a frame is counted once the event loop has nothing pending, so
//   a layout the list spreads over later turns is counted whole; counter "vsListView" against a QListView over a
//   QSortFilterProxyModel given the same texts (goal at most 2).

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <chrono>
#include <memory>

#include "bench_app.h"
#include "bench_seed.h"
#include "l10n/app_localizations.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "providers/app_state_cells.h"
#include "views/connection/connections_view.h"
#include "views/connection/tracker_info_list.h"
#include "views/logs/logs_view.h"
#include "widgets/scaffold/common_scaffold.h"

namespace {

using OpsClock = std::chrono::steady_clock;

constexpr int kBenchConnections = 1000;
constexpr int kBenchLogLines = 10000;
const QSize kOpsPageSize(900, 640);
const QString kTypedFilter = QStringLiteral("timeout");
constexpr int kOpsSettleMs = 10000;  // only a bound: the loop returns once nothing is pending

double secondsSince(OpsClock::time_point start) {
  return std::chrono::duration<double>(OpsClock::now() - start).count();
}

void ensureOpsApplication() {
  bench::ensureApplication();
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
}

// What the plain list shows of a connection: its host, chain and figures.
QStringList plainRows(const std::vector<TrackerInfo>& list) {
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(list.size()));
  for (const auto& t : list) {
    rows << t.metadata.host + QStringLiteral(" · ") + t.chains.front() + QStringLiteral(" · %1 / %2").arg(t.upload).arg(t.download);
  }
  return rows;
}

// Delivers everything pending, work a view spreads over later turns of the
// event loop included (a batched layout), then paints the widget at once.
void paintNow(QWidget* widget) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, kOpsSettleMs);
  widget->repaint();
}

void BM_ConnectionsRefresh(benchmark::State& state) {
  ensureOpsApplication();
  // Two fetches' lists, prepared outside the timing: a refresh alternates between them.
  const std::vector<std::vector<TrackerInfo>> fetches{bench::seedConnections(kBenchConnections, 0), bench::seedConnections(kBenchConnections, 1)};
  const std::vector<QStringList> texts{plainRows(fetches[0]), plainRows(fetches[1])};

  QStringListModel model;
  QListView plain;
  plain.setModel(&model);
  plain.resize(kOpsPageSize);
  plain.show();
  // Without a controller the page fetches nothing itself.
  ConnectionsView page;
  page.resize(kOpsPageSize);
  page.show();
  model.setStringList(texts[1]);
  page.showConnections(fetches[1]);
  paintNow(&plain);
  paintNow(&page);

  double subject = 0, baseline = 0;
  int tick = 0;
  for (auto _ : state) {
    const auto index = static_cast<std::size_t>(tick++ % 2);
    auto start = OpsClock::now();
    model.setStringList(texts[index]);
    paintNow(&plain);
    baseline += secondsSince(start);
    std::vector<TrackerInfo> fetched = fetches[index];  // the fetch hands over its own list
    start = OpsClock::now();
    page.showConnections(std::move(fetched));
    paintNow(&page);
    const double took = secondsSince(start);
    subject += took;
    state.SetIterationTime(took);
  }
  if (page.list()->trackerModel()->rowCount() != kBenchConnections) state.SkipWithError("the page lost rows");
  state.counters["vsListView"] = subject / baseline;
}

void BM_LogsFilterTyped(benchmark::State& state) {
  ensureOpsApplication();
  const std::vector<Log> lines = bench::seedLogLines(kBenchLogLines);
  QStringList payloads;
  payloads.reserve(kBenchLogLines);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) payloads << it->payload;  // newest on top, as the page

  QStringListModel source(payloads);
  QSortFilterProxyModel filter;
  filter.setSourceModel(&source);
  filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
  QListView plain;
  plain.setModel(&filter);
  plain.resize(kOpsPageSize);
  plain.show();

  const FixedList<Log> kept = logsProvider().value();
  logsProvider().set(FixedList<Log>(kBenchLogLines, lines));
  LogsView page;
  page.resize(kOpsPageSize);
  page.show();
  paintNow(&plain);
  paintNow(&page);
  QLineEdit* field = nullptr;
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    auto start = OpsClock::now();
    for (qsizetype n = 1; n <= kTypedFilter.size(); ++n) {
      filter.setFilterFixedString(kTypedFilter.left(n));
      paintNow(&plain);
    }
    filter.setFilterFixedString({});
    paintNow(&plain);
    baseline += secondsSince(start);

    start = OpsClock::now();
    if (!field) {
      // The search opens once; its field then takes what is typed.
      if (auto* open = qobject_cast<QAbstractButton*>(page.scaffold()->searchButton())) open->click();
      field = page.scaffold()->searchField();
    }
    for (qsizetype n = 1; n <= kTypedFilter.size(); ++n) {
      field->setText(kTypedFilter.left(n));
      paintNow(&page);
    }
    field->clear();
    paintNow(&page);
    const double took = secondsSince(start);
    subject += took;
    state.SetIterationTime(took);
  }
  logsProvider().set(kept);
  state.counters["vsListView"] = subject / baseline;
}

}  // namespace

BENCHMARK(BM_ConnectionsRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_LogsFilterTyped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
