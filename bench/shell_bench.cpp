// Application shell benchmark, against a bare Qt Widgets window (a
// QMainWindow with one label) measured in the same iteration:
// - BM_ShellFirstPaint: building the application root (window, header, home
//   shell, managers) and painting its first frame; counter "vsBareWindow"
//   (goal at most 1.3). It runs offscreen; the times are the painting
//   thread's CPU time.
// The shell's resident memory is measured on whole processes, in
// startup_process_bench.cpp.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <ctime>
#include <memory>

#include "bench_app.h"
#include "app/application.h"
#include "common/one_shot_timers.h"
#include "controller/app_controller.h"
#include "providers/app_state_cells.h"
#include "state/message_queue.h"
#include "widgets/theme/theme.h"

namespace {

const QSize kWindowSize(1024, 768);

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Bare {
  std::unique_ptr<QMainWindow> window;
  void build() {
    window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QLabel(QStringLiteral("norvale")));
    window->resize(kWindowSize);
    window->show();
    benchmark::DoNotOptimize(window->grab());
  }
};

struct Shell {
  std::unique_ptr<AppController> controller;
  std::unique_ptr<MessageQueue> queue;
  platform::RecordingHotKeys keys;
  std::unique_ptr<Application> app;
  void build() {
    controller = std::make_unique<AppController>();
    queue = std::make_unique<MessageQueue>(eventLoopTimers());
    app = std::make_unique<Application>(*controller, *queue, keys);
    app->window()->resize(kWindowSize);
    app->window()->show();
    benchmark::DoNotOptimize(app->window()->grab());
  }
  void reset() {
    app.reset();
    queue.reset();
    controller.reset();
  }
};

void BM_ShellFirstPaint(benchmark::State& state) {
  bench::ensureApplication();
  Theme::registerFonts();
  viewSizeProvider().set(QSizeF(kWindowSize));
  // Warm both once: fonts, styles and glyph caches are the process's, not a window's.
  {
    Bare b;
    b.build();
    Shell s;
    s.build();
    s.reset();
  }
  double subject = 0;
  double baseline = 0;
  for (auto _ : state) {
    Bare bare;
    baseline += [&] {
      const double start = threadSeconds();
      bare.build();
      return threadSeconds() - start;
    }();
    Shell shell;
    const double start = threadSeconds();
    shell.build();
    const double took = threadSeconds() - start;
    subject += took;
    state.SetIterationTime(took);
    shell.reset();
  }
  state.counters["vsBareWindow"] = subject / baseline;
}

}  // namespace

BENCHMARK(BM_ShellFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
