// Load, migrate and save of a large settings document (200 profiles, 1,000
// rules), against a plain nlohmann parse and dump of the same bytes timed in
// the same iterations, right before the subject. The counter "vsPlainJson" is
// the ratio to that baseline (goal at most 2).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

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

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The baseline, timed in each iteration right before the subject.
double plainParseDump() {
  const auto start = Clock::now();
  const Json json = Json::parse(documentText());
  benchmark::DoNotOptimize(json.dump());
  return seconds(start);
}

void reportRatio(benchmark::State& state, double subject, double baseline) {
  state.counters["vsPlainJson"] = subject / baseline;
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
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    baseline += plainParseDump();
    const auto start = Clock::now();
    Json json = jsonio::parse(documentText());
    const Config config = Config::compatibleFromJson(json);
    Json out = config.toJson();
    out["dav"]["password"] = protection.protectText(config.dav->password)->toStdString();
    benchmark::DoNotOptimize(out.dump());
    const double took = seconds(start);
    subject += took;
    state.SetIterationTime(took);
  }
  reportRatio(state, subject, baseline);
}
BENCHMARK(BM_SettingsDecodeMigrateEncode)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole store: open the file, read and migrate the settings, save them
// atomically (temporary file, flush to disk, rename).
void BM_SettingsStoreLoadMigrateSave(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  const QByteArray stored = QByteArray::fromStdString(Json{{"config", documentText()}, {"token", "t"}}.dump());
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size()) state.SkipWithError("setup");
    file.close();

    baseline += plainParseDump();
    const auto start = Clock::now();
    Preferences prefs(path);
    const auto config = prefs.getConfig();
    if (!config || !prefs.saveConfig(*config)) state.SkipWithError("store failed");
    const double took = seconds(start);
    subject += took;
    state.SetIterationTime(took);
  }
  reportRatio(state, subject, baseline);
}
BENCHMARK(BM_SettingsStoreLoadMigrateSave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
