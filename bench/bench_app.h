#pragma once

// The one application object of the benchmark program: a widgets application
// (offscreen unless a platform is set) with the client's fonts and the stepped
// frame clock, made on first use and kept for the whole run. It is made inside
// a benchmark, never while the program's statics are set up: the client
// library's resources (its fonts among them) may not be registered yet then.

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

namespace bench {

inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "norvale_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole run
  // Every benchmark draws with the faces the client ships: a program without
  // them, or one whose fonts did not load, measures something else and stops.
  if (QDir(QStringLiteral(":/fonts")).isEmpty()) {
    std::fputs("norvale_bench: the client's bundled fonts are not in the program's resources\n", stderr);
    std::abort();
  }
  static bool fontFailed = false;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) fontFailed = true;
    std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  Theme::registerFonts();
  qInstallMessageHandler(previous);
  if (fontFailed) {
    std::fputs("norvale_bench: the client's fonts did not load\n", stderr);
    std::abort();
  }
  frameClock().setManual(true);
}

// Builds and drops a `Baseline` and a `Subject` in turn, once to warm up and
// then once per iteration: the iteration time is the subject's, and the
// counter "vsListView" the subject's total over the baseline's. Each side's
// time covers the same work: building, showing (with the events its first
// frame posts delivered), grabbing and dropping it. Each type has a build()
// that makes, shows and paints it.
template <class Baseline, class Subject>
void openRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  {
    Baseline warm;
    warm.build();
    Subject page;
    page.build();
  }
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    {
      const auto start = Clock::now();
      {
        Baseline plain;
        plain.build();
      }
      baseline += since(start);
    }
    const auto start = Clock::now();
    {
      Subject page;
      page.build();
    }
    const double took = since(start);
    subject += took;
    state.SetIterationTime(took);
  }
  state.counters["vsListView"] = subject / baseline;
}

}  // namespace bench
