// Reading a locale's message table from its data file (the start-up reads the
// table of the locale in use and the English one), against a plain nlohmann
// parse of the same bytes into an ordered document, the two measured in turn
// in every iteration. The counter "vsPlainJson" is the ratio to that baseline.

#include <benchmark/benchmark.h>

#include <chrono>

#include "base/json_io.h"
#include "l10n/message_lookup.h"

namespace {

double secondsOf(const auto& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MessageTableRead(benchmark::State& state) {
  const QByteArray file = MessageLookup::dataFile(u"en");
  if (file.isEmpty()) {
    state.SkipWithError("no English data file");
    return;
  }
  const auto plain = [&file] { benchmark::DoNotOptimize(Json::parse(file.constData(), file.constData() + file.size())); };
  const auto table = [&file] { benchmark::DoNotOptimize(MessageLookup::fromJson(QStringLiteral("en"), file)); };
  double tableSeconds = 0;
  double plainSeconds = 0;
  for (auto _ : state) {
    const double seconds = secondsOf(table);
    state.SetIterationTime(seconds);
    tableSeconds += seconds;
    plainSeconds += secondsOf(plain);
  }
  state.counters["vsPlainJson"] = tableSeconds / plainSeconds;
}

}  // namespace

BENCHMARK(BM_MessageTableRead)->UseManualTime();
