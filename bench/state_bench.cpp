// One proxy's delay changes in a state of 5,000 proxies in 100 groups, with a
// watcher on every proxy card's displayed delay (the getDelay cells). Measured
// against a plain loop over the same data that looks up every card's delay and
// calls the card whose value changed. The counter "vsPlainLoop" is the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "cells/cell.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "state/global_state.h"

namespace {

constexpr int kGroups = 100;
constexpr int kProxiesPerGroup = 50;

struct World {
  std::vector<QString> names;
  QString url = AppSettingProps::defaultTestUrl();

  World() {
    auto& state = globalState();
    state.config = Config::freshInstall();
    state.appState = AppState{};
    std::vector<Group> groups;
    for (int g = 0; g < kGroups; ++g) {
      Group group;
      group.name = QStringLiteral("group-%1").arg(g);
      group.hidden = false;
      for (int p = 0; p < kProxiesPerGroup; ++p) {
        Proxy proxy;
        proxy.name = QStringLiteral("proxy-%1-%2").arg(g).arg(p);
        proxy.type = QStringLiteral("Shadowsocks");
        group.all.push_back(proxy);
        names.push_back(proxy.name);
        state.appState.delayMap[url][proxy.name] = 100 + p;
      }
      groups.push_back(std::move(group));
    }
    state.appState.groups = std::move(groups);
  }
};

World& world() {
  static World instance;
  return instance;
}

// The plain loop: write the result, then look up every card's value and call
// the cards whose value changed. It keeps its own copy of the delays, so that
// its writes never reach the cells measured beside it.
struct PlainCards {
  DelayMap map;
  std::vector<std::optional<int>> shown;
  long calls = 0;

  explicit PlainCards(const World& w) : map(globalState().appState.delayMap) {
    const auto& inner = map.at(w.url);
    for (const auto& name : w.names) shown.push_back(inner.at(name));
  }

  void change(const World& w, std::size_t index, int value) {
    map[w.url][w.names[index]] = value;
    const auto outer = map.find(w.url);
    for (std::size_t k = 0; k < w.names.size(); ++k) {
      std::optional<int> now;
      if (const auto it = outer->second.find(w.names[k]); it != outer->second.end()) now = it->second;
      if (now != shown[k]) {
        shown[k] = now;
        ++calls;
      }
    }
  }
};

void BM_PlainLoopDelayChange(benchmark::State& state) {
  auto& w = world();
  PlainCards cards(w);
  int i = 0;
  for (auto _ : state) {
    cards.change(w, static_cast<std::size_t>(i * 37) % w.names.size(), 2000 + i);
    ++i;
  }
  benchmark::DoNotOptimize(cards.calls);
}
BENCHMARK(BM_PlainLoopDelayChange)->Unit(benchmark::kMicrosecond);

// The cells against the plain loop, both timed in every iteration on the same change.
void BM_CellsDelayChange(benchmark::State& state) {
  auto& w = world();
  PlainCards cards(w);
  cells::Scope scope;
  long calls = 0;
  for (const auto& name : w.names)
    scope.watch(getDelayProvider()({.proxyName = name}), [&calls](const std::optional<int>&) { ++calls; });
  calls = 0;
  int i = 0;
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    // Values never repeat across runs, so every change is a real one.
    static int nextValue = 1'000'000;
    const std::size_t index = static_cast<std::size_t>(i * 37) % w.names.size();
    const Delay delay{w.names[index], w.url, ++nextValue};
    auto start = std::chrono::steady_clock::now();
    cards.change(w, index, *delay.value);
    baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    delayDataSourceProvider().setDelay(delay);
    subject += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++i;
  }
  if (calls != static_cast<long>(state.iterations())) state.SkipWithError("a change did not reach its watcher once");
  if (cards.calls != static_cast<long>(state.iterations())) state.SkipWithError("the plain loop missed a change");
  state.counters["vsPlainLoop"] = subject / baseline;
}
BENCHMARK(BM_CellsDelayChange)->Unit(benchmark::kMicrosecond);

}  // namespace
