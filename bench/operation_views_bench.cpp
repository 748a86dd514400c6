// The connections and logs pages beside a plain QListView over the same rows
// (uniform item sizes, as a plain list of one-line rows is written), both
// measured in the same iterations:
// - BM_ConnectionsRefresh: one refresh of 1,000 open connections (their
//   traffic figures changed, as the once-a-second fetch brings them) from the
//   kernel's reply text to the frame that shows it, decoding included on both
//   sides: the page decodes as the client does (on a worker thread), the plain
//   list parses the reply and makes its rows' texts on the interface thread.
//   Counter "vsListView": the interface thread's processor time against the
//   plain list's (goal at most 1); "processVsListView": the whole process's
//   processor time, the page's decoding on its worker included (goal at most
//   1); "wallVsListView" the same in wall time.
// - BM_LogsFilterTyped: a filter typed letter by letter into the search field
//   of the logs page over 10,000 lines, each letter's frame included, then
//   cleared; a frame is counted once the event loop has nothing pending, so
//   a layout the list spreads over later turns is counted whole; counter
//   "vsListView" against a QListView over a QSortFilterProxyModel given the
//   same texts (goal at most 1.2); "cpuVsListView" the same in the interface
//   thread's processor time, which a loaded machine disturbs less.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "bench_app.h"
#include "bench_seed.h"
#include "core/controller.h"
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

// The kernel's reply to getConnections, as its text arrives.
std::string replyText(const std::vector<TrackerInfo>& list) {
  Json connections = Json::array();
  for (const auto& t : list) connections.push_back(t.toJson());
  return Json{{"connections", std::move(connections)}}.dump();
}

// The plain side's decoding: parse the reply and make what the list shows of
// each connection, its host, chain and figures.
QStringList plainRows(const std::string& reply) {
  const auto json = nlohmann::json::parse(reply);
  QStringList rows;
  const auto& list = json.at("connections");
  rows.reserve(static_cast<qsizetype>(list.size()));
  for (const auto& t : list) {
    rows << QString::fromStdString(t.at("metadata").at("host").get<std::string>()) + QStringLiteral(" · ") +
                QString::fromStdString(t.at("chains").at(0).get<std::string>()) +
                QStringLiteral(" · %1 / %2").arg(t.at("upload").get<long long>()).arg(t.at("download").get<long long>());
  }
  return rows;
}

// The client's decoding, as CoreController::getConnections runs it: on a
// worker thread, awaited by the interface thread.
std::vector<TrackerInfo> decodeAsTheClient(const std::string& reply) {
  auto text = std::make_shared<const std::string>(reply);
  auto decoding = QtConcurrent::run(
      [text] { return std::make_shared<std::vector<TrackerInfo>>(CoreController::decodeConnections(*text)); });
  auto task = [](QFuture<std::shared_ptr<std::vector<TrackerInfo>>> future)
      -> QCoro::Task<std::shared_ptr<std::vector<TrackerInfo>>> {
    const auto decoded = co_await future;
    co_return decoded;
  }(std::move(decoding));
  return std::move(*QCoro::waitFor(std::move(task)));
}

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
double threadSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
// Every thread of the process: a worker's share of the work is counted too.
double processSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// Delivers everything pending, work a view spreads over later turns of the
// event loop included (a batched layout), then paints the widget at once.
void paintNow(QWidget* widget) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, kOpsSettleMs);
  widget->repaint();
}

void BM_ConnectionsRefresh(benchmark::State& state) {
  ensureOpsApplication();
  // Two fetches' replies, prepared outside the timing: a refresh alternates between them.
  const std::vector<std::string> replies{replyText(bench::seedConnections(kBenchConnections, 0)),
                                         replyText(bench::seedConnections(kBenchConnections, 1))};

  QStringListModel model;
  QListView plain;
  plain.setUniformItemSizes(true);
  plain.setModel(&model);
  plain.resize(kOpsPageSize);
  plain.show();
  // Without a controller the page fetches nothing itself.
  ConnectionsView page;
  page.resize(kOpsPageSize);
  page.show();
  model.setStringList(plainRows(replies[1]));
  page.showConnections(decodeAsTheClient(replies[1]));
  paintNow(&plain);
  paintNow(&page);

  double subject = 0, baseline = 0, subjectWall = 0, baselineWall = 0, subjectProcess = 0, baselineProcess = 0;
  int tick = 0;
  for (auto _ : state) {
    const auto& reply = replies[static_cast<std::size_t>(tick++ % 2)];
    auto start = OpsClock::now();
    double cpu = threadSeconds();
    double process = processSeconds();
    model.setStringList(plainRows(reply));
    paintNow(&plain);
    baseline += threadSeconds() - cpu;
    baselineProcess += processSeconds() - process;
    baselineWall += secondsSince(start);
    start = OpsClock::now();
    cpu = threadSeconds();
    process = processSeconds();
    page.showConnections(decodeAsTheClient(reply));
    paintNow(&page);
    subject += threadSeconds() - cpu;
    subjectProcess += processSeconds() - process;
    const double took = secondsSince(start);
    subjectWall += took;
    state.SetIterationTime(took);
  }
  if (page.list()->trackerModel()->rowCount() != kBenchConnections) state.SkipWithError("the page lost rows");
  state.counters["vsListView"] = subject / baseline;
  state.counters["processVsListView"] = subjectProcess / baselineProcess;
  state.counters["wallVsListView"] = subjectWall / baselineWall;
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
  plain.setUniformItemSizes(true);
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
  double subject = 0, baseline = 0, subjectCpu = 0, baselineCpu = 0;
  for (auto _ : state) {
    auto start = OpsClock::now();
    double cpu = threadSeconds();
    for (qsizetype n = 1; n <= kTypedFilter.size(); ++n) {
      filter.setFilterFixedString(kTypedFilter.left(n));
      paintNow(&plain);
    }
    filter.setFilterFixedString({});
    paintNow(&plain);
    baselineCpu += threadSeconds() - cpu;
    baseline += secondsSince(start);

    start = OpsClock::now();
    cpu = threadSeconds();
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
    subjectCpu += threadSeconds() - cpu;
    const double took = secondsSince(start);
    subject += took;
    state.SetIterationTime(took);
  }
  logsProvider().set(kept);
  state.counters["vsListView"] = subject / baseline;
  state.counters["cpuVsListView"] = subjectCpu / baselineCpu;
}

}  // namespace

BENCHMARK(BM_ConnectionsRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_LogsFilterTyped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
