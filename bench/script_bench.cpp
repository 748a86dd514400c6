// A text-heavy user script over a 3,000-proxy configuration (names trimmed,
// renamed and padded, regions split off and matched, tags encoded, groups and
// rules built, a summary written as JSON), evaluated as the client evaluates it
// (every built-in that can pass the memory limit in one step measured before it
// runs) against the same evaluation without that measuring, the two in turn in
// every iteration. The counter "vsUnmeasured" is the ratio to that baseline: the
// cost of the measuring on a script that calls built-ins on every line.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "script/script_engine.h"

namespace {

constexpr const char* kScript = R"JS(
function main(config) {
  const groups = {};
  for (const proxy of config.proxies) {
    const name = proxy.name.trim().replace(/\s+/g, ' ').toUpperCase();
    const region = name.split('-')[0].slice(0, 2);
    proxy.name = `${region} ${name.padEnd(24, '.')}`;
    if (/HK|JP|SG/.test(region)) proxy.tag = encodeURIComponent(name.toLowerCase());
    (groups[region] = groups[region] || []).push(proxy.name);
  }
  const regions = Object.keys(groups).sort();
  config['proxy-groups'] = regions.map((r) => ({ name: r, type: 'select', proxies: groups[r] }));
  config.rules = config.rules.concat(regions.map((r) => `DOMAIN-SUFFIX,${r.toLowerCase()}.example,${r}`));
  config.summary = JSON.stringify(regions.map((r) => [r, groups[r].length, groups[r].join(',').length]));
  return config;
}
)JS";

Json configuration() {
  const char* regions[] = {"HK", "JP", "SG", "US", "DE", "FR"};
  Json proxies = Json::array();
  for (int i = 0; i < 3000; ++i) {
    proxies.push_back({{"name", std::string(" ") + regions[i % 6] + "-Node  " + std::to_string(i) + " "},
                       {"type", "ss"},
                       {"server", "192.0.2." + std::to_string(i % 250)},
                       {"port", 8000 + i},
                       {"cipher", "aes-128-gcm"},
                       {"password", "secret"}});
  }
  return {{"mode", "rule"}, {"proxies", proxies}, {"rules", Json::array({"MATCH,DIRECT"})}};
}

FetchResponse noFetch(const FetchRequest&, const FetchLimit&) { throw FetchError("no network here"); }

double secondsOf(const auto& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptTextWork(benchmark::State& state) {
  const Json config = configuration();
  const FetchFunction fetch = noFetch;
  ScriptLimits measured;
  ScriptLimits unmeasured;
  unmeasured.measureSteps = false;
  const auto run = [&](const ScriptLimits& limits) {
    Json result = script::evaluateMain(kScript, config, limits, fetch);
    if (result.value("proxy-groups", Json::array()).size() != 6) throw std::runtime_error("the script gave no groups");
    benchmark::DoNotOptimize(result);
  };
  try {
    // The engine starts once, outside the measured runs.
    run(unmeasured);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double measuredSeconds = 0;
  double unmeasuredSeconds = 0;
  for (auto _ : state) {
    const double seconds = secondsOf([&] { run(measured); });
    state.SetIterationTime(seconds);
    measuredSeconds += seconds;
    unmeasuredSeconds += secondsOf([&] { run(unmeasured); });
  }
  state.counters["vsUnmeasured"] = measuredSeconds / unmeasuredSeconds;
}

}  // namespace

BENCHMARK(BM_ScriptTextWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
