// Reading a locale's message table from its data file (the start-up reads the
// table of the locale in use and the English one), against a plain nlohmann
// parse of the same bytes into an ordered document measured in the same run.
// The counter "vsPlainJson" is the ratio to that baseline.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/json_io.h"
#include "l10n/message_lookup.h"

namespace {

const QByteArray& englishFile() {
  static const QByteArray file = MessageLookup::dataFile(u"en");
  return file;
}

// The baseline in seconds: the median of repeated plain parses.
double baselineSeconds() {
  static const double seconds = [] {
    std::vector<double> runs;
    for (int i = 0; i < 51; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(Json::parse(englishFile().constData(), englishFile().constData() + englishFile().size()));
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
  }();
  return seconds;
}

void BM_MessageTableRead(benchmark::State& state) {
  const auto& file = englishFile();
  if (file.isEmpty()) {
    state.SkipWithError("no English data file");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(MessageLookup::fromJson(QStringLiteral("en"), file));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["vsPlainJson"] = total / static_cast<double>(state.iterations()) / baselineSeconds();
}

}  // namespace

BENCHMARK(BM_MessageTableRead);
