#pragma once

// The one application object of the benchmark program: a widgets application
// (offscreen unless a platform is set) with the client's fonts and the stepped
// frame clock, made on first use and kept for the whole run.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>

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
  Theme::registerFonts();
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
