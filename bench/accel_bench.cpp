// Reading the remote configuration: a 64 KiB enciphered configuration
// deciphered and read as the client reads it (Base64, secp256k1 key agreement,
// AES-256-CBC, UTF-8 check, JSON parse, strict member reading), against a plain
// JSON parse of the same configuration measured in the same iterations. The
// counter "vsPlainJson" is the ratio to that baseline.

#include <benchmark/benchmark.h>

#include <chrono>

#include "../tests/client/accel/test_key.h"
#include "account/config/accel_settings.h"
#include "account/config/app_config_service.h"
#include "account/security/ecc_cipher.h"

namespace {

constexpr std::size_t kConfigBytes = 64 * 1024;

struct Fixture {
  accel_test::TestKey key;
  std::string plain;
  QByteArray enciphered;

  Fixture() {
    Json config{{"version", {{"windows", "2.1.0"}}}, {"minSupportedVersion", "2.0.0"},
                {"download", "https://lumvik.example/download"}, {"latencyReductionPct", 30},
                {"minLatencyThresholdMs", 80}, {"domain", Json::array()}};
    for (int i = 0; i < 200; ++i) config["domain"].push_back("https://panel-" + std::to_string(i) + ".lumvik.example");
    std::string notes;
    const auto base = config.dump().size();
    for (int i = 0; base + notes.size() < kConfigBytes; ++i) notes += "第" + std::to_string(i) + "条更新说明；";
    config["notes"] = notes;
    plain = config.dump();
    enciphered = key.encipher(QByteArray::fromStdString(plain)).toLatin1();
    accelSettings().configPrivateKey = key.privateKeyBase64();
    EccCipher::reloadKey();
  }
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

void plainParse() { benchmark::DoNotOptimize(Json::parse(fixture().plain)); }

void BM_PlainConfigJsonParse(benchmark::State& state) {
  for (auto _ : state) plainParse();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().plain.size()));
}
BENCHMARK(BM_PlainConfigJsonParse)->Unit(benchmark::kMicrosecond);

// Each iteration reads the enciphered configuration and parses the plain one,
// so both see the same load; the reported time is the reading alone.
void BM_EncipheredConfigRead(benchmark::State& state) {
  const auto& text = fixture().enciphered;
  double reading = 0;
  double baseline = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto start = std::chrono::steady_clock::now();
    plainParse();
    baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(AppConfig::fromJson(AppConfigService::_parseConfig(text)));
    reading += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["vsPlainJson"] = reading / baseline;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().plain.size()));
}
BENCHMARK(BM_EncipheredConfigRead)->Unit(benchmark::kMicrosecond);

}  // namespace
