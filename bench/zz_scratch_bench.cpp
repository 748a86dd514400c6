/*
 * Splits the loading and saving of a large generated configuration into steps and reports each
 * step's summed time as a ratio. One benchmark goes through Preferences and a file, one parses,
 * converts and dumps in memory, and one dumps trees of the same data made in three ways. A single
 * start time is reset after each step, so a step added between two others counts towards the next
 * reading.
 */
#include <benchmark/benchmark.h>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <chrono>
#include "../tests/client/settings/settings_documents.h"
#include "common/preferences.h"
namespace {
using Clock = std::chrono::steady_clock;
double sec(Clock::time_point s) { return std::chrono::duration<double>(Clock::now() - s).count(); }
void BM_ZzStoreParts(benchmark::State& state) {
  Json json = settingstest::largeConfig(200, 1000, QStringLiteral("bench")).toJson();
  json.erase("ipv6Migrated");
  json["currentProfileId"] = 1714557600000LL;
  const std::string doc = json.dump();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  // The configuration goes in as a string value, not an object, so its JSON text is escaped inside
  // the outer document.
  const QByteArray stored = QByteArray::fromStdString(Json{{"config", doc}, {"token", "t"}}.dump());
  double base = 0, ctor = 0, get = 0, save = 0, write = 0;
  for (auto _ : state) {
    { QFile f(path); f.open(QIODevice::WriteOnly); f.write(stored); }
    // The clock starts after the file is rewritten and closed, so what the last save left there
    // does not carry over.
    auto t = Clock::now();
    { const Json j = Json::parse(doc); benchmark::DoNotOptimize(j.dump()); }
    base += sec(t); t = Clock::now();
    Preferences prefs(path);
    ctor += sec(t); t = Clock::now();
    auto config = prefs.getConfig();
    get += sec(t); t = Clock::now();
    prefs.saveConfig(*config);
    save += sec(t); t = Clock::now();
    { QSaveFile f(path + "x"); f.open(QIODevice::WriteOnly); f.write(stored); f.commit(); }
    write += sec(t);
  }
  state.counters["ctor"] = ctor / base;
  state.counters["get"] = get / base;
  state.counters["save"] = save / base;
  state.counters["write"] = write / base;
  // Mean per iteration: 0.6 s summed over 30 iterations gives 20 ms.
  state.counters["baseMs"] = base / state.iterations() * 1e3;
}
BENCHMARK(BM_ZzStoreParts)->Iterations(30);
}
namespace {
void BM_ZzDmeParts(benchmark::State& state) {
  Json json = settingstest::largeConfig(200, 1000, QStringLiteral("bench")).toJson();
  json.erase("ipv6Migrated");
  json["currentProfileId"] = 1714557600000LL;
  const std::string doc = json.dump();
  double bp = 0, bd = 0, p = 0, m = 0, t = 0, d = 0, x = 0;
  for (auto _ : state) {
    auto s = Clock::now();
    Json b = Json::parse(doc);
    bp += sec(s); s = Clock::now();
    benchmark::DoNotOptimize(b.dump());
    bd += sec(s); s = Clock::now();
    Json j = jsonio::parse(doc);
    p += sec(s); s = Clock::now();
    const Config c = Config::compatibleFromJson(j);
    m += sec(s); s = Clock::now();
    Json out = c.toJson();
    t += sec(s); s = Clock::now();
    benchmark::DoNotOptimize(out.dump());
    d += sec(s); s = Clock::now();
    { Json gone = std::move(j); Json gone2 = std::move(b); Json gone3 = std::move(out); }
    // The block above has just freed the three trees moved into it; c is freed later, outside
    // these sums.
    x += sec(s);
  }
  // The two baseline shares add up to 1: 0.03 s and 0.01 s give 0.75 and 0.25.
  const double base = bp + bd;
  state.counters["bParse"] = bp / base;
  state.counters["bDump"] = bd / base;
  state.counters["parse"] = p / base;
  state.counters["fromJson"] = m / base;
  state.counters["toJson"] = t / base;
  state.counters["dump"] = d / base;
  state.counters["destroy3"] = x / base;
}
BENCHMARK(BM_ZzDmeParts)->Iterations(60);
}
namespace {
void BM_ZzDumpWhy(benchmark::State& state) {
  Json json = settingstest::largeConfig(200, 1000, QStringLiteral("bench")).toJson();
  const std::string doc = json.dump();
  const Json parsed = Json::parse(doc);
  // This tree is put together by toJson, not by a parser.
  const Json built = Config::fromJson(parsed).toJson();
  const Json reparsed = jsonio::parse(doc);
  double a = 0, b = 0, c = 0;
  std::size_t sa = 0, sb = 0;
  for (auto _ : state) {
    auto s = Clock::now();
    sa = parsed.dump().size();
    a += sec(s); s = Clock::now();
    sb = built.dump().size();
    b += sec(s); s = Clock::now();
    benchmark::DoNotOptimize(reparsed.dump().size());
    c += sec(s);
  }
  state.counters["builtVsParsed"] = b / a;
  state.counters["reparsedVsParsed"] = c / a;
  // The text lengths show whether builtVsParsed compares dumps of equal size.
  state.counters["sa"] = sa;
  state.counters["sb"] = sb;
}
BENCHMARK(BM_ZzDumpWhy)->Iterations(100);
}
