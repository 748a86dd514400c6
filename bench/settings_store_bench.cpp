// Load, migrate and save of a large settings document (200 profiles, 1,000
// rules), against a plain nlohmann parse and dump of the same bytes measured in
// the same run. The counter "vsPlainJson" is the ratio to that baseline.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "../tests/client/settings/settings_documents.h"
#include "common/data_protection.h"
#include "common/preferences.h"

namespace {

constexpr int kProfiles = 200;
constexpr int kRules = 1000;

// The document as an older version stored it: no IPv6 migration yet, a numeric
// current profile id, and a WebDAV password in the clear.
std::string oldDocumentText() {
  Json json = settingstest::largeConfig(kProfiles, kRules, QStringLiteral("bench")).toJson();
  json.erase("ipv6Migrated");
  json["currentProfileId"] = 1714557600000LL;
  return json.dump();
}

const std::string& documentText() {
  static const std::string text = oldDocumentText();
  return text;
}

void plainParseDump() {
  const Json json = Json::parse(documentText());
  benchmark::DoNotOptimize(json.dump());
}

// The baseline in seconds: the median of repeated plain parse-and-dump runs.
double baselineSeconds() {
  static const double seconds = [] {
    std::vector<double> runs;
    for (int i = 0; i < 31; ++i) {
      const auto start = std::chrono::steady_clock::now();
      plainParseDump();
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
  }();
  return seconds;
}

void reportRatio(benchmark::State& state, double totalSeconds) {
  const double perIteration = totalSeconds / static_cast<double>(state.iterations());
  state.counters["vsPlainJson"] = perIteration / baselineSeconds();
}

void BM_PlainJsonParseDump(benchmark::State& state) {
  for (auto _ : state) plainParseDump();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * documentText().size()));
}
BENCHMARK(BM_PlainJsonParseDump)->Unit(benchmark::kMillisecond);

// Decoding, migration, reading, writing and encoding, without the file.
void BM_SettingsDecodeMigrateEncode(benchmark::State& state) {
  QTemporaryDir dir;
  const DataProtection protection(dir.path());
  baselineSeconds();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Json json = jsonio::parse(documentText());
    const Config config = Config::compatibleFromJson(json);
    Json out = config.toJson();
    out["dav"]["password"] = protection.protectText(config.dav->password)->toStdString();
    benchmark::DoNotOptimize(out.dump());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  reportRatio(state, seconds);
}
BENCHMARK(BM_SettingsDecodeMigrateEncode)->Unit(benchmark::kMillisecond);

// The whole store: open the file, read and migrate the settings, save them
// atomically (temporary file, flush to disk, rename).
void BM_SettingsStoreLoadMigrateSave(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  const QByteArray stored = QByteArray::fromStdString(Json{{"config", documentText()}, {"token", "t"}}.dump());
  baselineSeconds();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size()) state.SkipWithError("setup");
    file.close();
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    Preferences prefs(path);
    const auto config = prefs.getConfig();
    if (!config || !prefs.saveConfig(*config)) state.SkipWithError("store failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  reportRatio(state, seconds);
}
BENCHMARK(BM_SettingsStoreLoadMigrateSave)->Unit(benchmark::kMillisecond);

}  // namespace
