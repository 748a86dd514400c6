// Load, migrate and save of a large settings document (200 profiles, 1,000
// rules), each against a plain baseline timed in the same iterations, right
// before the subject:
// - BM_SettingsDecodeMigrateEncode: against a plain nlohmann parse and dump of
//   the same bytes (counter "vsPlainJson", goal at most 2);
// - BM_SettingsStoreLoadMigrateSave: against plain code that reads the same
//   stored file, parses the store and the settings in it, dumps both again
//   and writes the bytes the same durable way (synced temporary file renamed
//   over the target); counter "vsPlainStore" (goal at most 1.3).

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "../tests/client/settings/settings_documents.h"
#include "common/data_protection.h"
#include "common/preferences.h"
#include "safe_write.h"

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

// The baseline of the whole store: read the file, parse the store and the
// settings text in it, dump both, write them durably to a file of its own.
double plainStore(const QString& from, const std::string& to) {
  const auto start = Clock::now();
  QFile file(from);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = file.readAll();
  Json store = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  const Json settings = Json::parse(store["config"].get_ref<const std::string&>());
  store["config"] = settings.dump();
  if (!bench::writeDurably(to, store.dump())) return 0;
  return seconds(start);
}

// The whole store: open the file, read and migrate the settings, save them
// atomically (temporary file, flush to disk, rename).
void BM_SettingsStoreLoadMigrateSave(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  const std::string plainPath = dir.filePath(QStringLiteral("plain.json")).toStdString();
  const QByteArray stored = QByteArray::fromStdString(Json{{"config", documentText()}, {"token", "t"}}.dump());
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size()) state.SkipWithError("setup");
    file.close();

    const double plain = plainStore(path, plainPath);
    if (plain <= 0) state.SkipWithError("the plain store failed");
    baseline += plain;
    const auto start = Clock::now();
    Preferences prefs(path);
    const auto config = prefs.getConfig();
    if (!config || !prefs.saveConfig(*config)) state.SkipWithError("store failed");
    const double took = seconds(start);
    subject += took;
    state.SetIterationTime(took);
  }
  state.counters["vsPlainStore"] = subject / baseline;
}
BENCHMARK(BM_SettingsStoreLoadMigrateSave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
