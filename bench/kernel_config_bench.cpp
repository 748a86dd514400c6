// Generating and writing config.yaml for a large profile (3,000 proxies, 20,000
// rules) with added rules, against a plain yaml-cpp emit of the same finished
// tree, written to a file the same durable way (synced temporary file,
// rename), measured in the same iterations. The counter
// "vsYamlCpp" is the ratio to that baseline (goal: at most 2).

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "kernel_config/kernel_config.h"
#include "safe_write.h"

namespace {

constexpr int kProxies = 3000;
constexpr int kRules = 20000;
constexpr int kAddedRules = 50;

template <class... T>
std::string cat(const T&... parts) {
  std::string out;
  ((out += parts), ...);
  return out;
}

// The profile as the kernel gives it, its rule list already under "rules".
Json largeProfile() {
  Json profile = Json::object();
  profile["mixed-port"] = 7890;
  profile["allow-lan"] = true;
  profile["mode"] = "rule";
  profile["dns"] = Json::parse(R"({"enable":true,"listen":"0.0.0.0:53","enhanced-mode":"fake-ip",)"
                               R"("nameserver":["https://doh.example/dns-query","tls://1.1.1.1"]})");
  Json proxies = Json::array();
  Json names = Json::array();
  for (int i = 0; i < kProxies; ++i) {
    const std::string name = cat("node-", std::to_string(i), " 香港 ", std::to_string(i % 7));
    proxies.push_back({{"name", name},
                       {"type", i % 2 ? "ss" : "vmess"},
                       {"server", cat("s", std::to_string(i), ".example.net")},
                       {"port", 10000 + i},
                       {"cipher", "aes-128-gcm"},
                       {"password", cat("p@ss: ", std::to_string(i * 7919))},
                       {"udp", true},
                       {"ws-opts", {{"path", "/ws"}, {"headers", {{"Host", "cdn.example.net"}}}}}});
    names.push_back(name);
  }
  profile["proxies"] = std::move(proxies);
  Json groups = Json::array();
  groups.push_back({{"name", "Proxy"}, {"type", "select"}, {"proxies", names}});
  groups.push_back({{"name", "Auto"}, {"type", "url-test"}, {"url", "https://check.example/generate_204"},
                    {"interval", 300}, {"proxies", names}});
  profile["proxy-groups"] = std::move(groups);
  profile["proxy-providers"] = {{"sub", {{"type", "http"}, {"url", "https://sub.example/p?token=x"}, {"interval", 3600}}}};
  profile["sniffer"] = Json::parse(R"({"enable":true,"sniff":{"HTTP":{"ports":[80,8080]},"TLS":{"ports":[443]}}})");
  Json rules = Json::array();
  for (int i = 0; i < kRules - 1; ++i)
    rules.push_back(i % 3 ? cat("DOMAIN-SUFFIX,site", std::to_string(i), ".example.com,Proxy")
                          : cat("IP-CIDR,10.", std::to_string(i % 256), ".0.0/16,DIRECT,no-resolve"));
  rules.push_back("MATCH,Proxy");
  profile["rules"] = std::move(rules);
  return profile;
}

MergeInputs mergeInputs(const QString& profilesPath) {
  MergeInputs inputs;
  for (int i = 0; i < kAddedRules; ++i)
    inputs.addedRules.push_back(
        Rule::fromValue(QStringLiteral("DOMAIN-SUFFIX,added%1.example,%2").arg(i).arg(i % 5 ? "DIRECT" : "match")));
  inputs.patch.hosts = TextMap{{QStringLiteral("router.lan"), QStringLiteral("192.168.1.1")},
                               {QStringLiteral("nas.lan"), QStringLiteral("192.168.1.2, 192.168.1.3")}};
  inputs.userAgent = QStringLiteral("norvale-bench");
  inputs.profilesPath = profilesPath;
  inputs.profileId = QStringLiteral("bench");
  return inputs;
}

YAML::Node toYaml(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      YAML::Node node(YAML::NodeType::Map);
      for (const auto& [key, item] : value.items()) node[key] = toYaml(item);
      return node;
    }
    case Json::value_t::array: {
      YAML::Node node(YAML::NodeType::Sequence);
      for (const auto& item : value) node.push_back(toYaml(item));
      return node;
    }
    case Json::value_t::string:
      return YAML::Node(value.get<std::string>());
    case Json::value_t::boolean:
      return YAML::Node(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return YAML::Node(value.get<std::int64_t>());
    case Json::value_t::number_float:
      return YAML::Node(value.get<double>());
    default:
      return YAML::Node();
  }
}

// The same durable write as the client's (a synced temporary file renamed over the target).
void writePlain(const QString& path, const char* data, std::size_t size) {
  if (!bench::writeDurably(path.toStdString(), std::string_view(data, size))) throw std::runtime_error("cannot write");
}

// What both benchmarks work on: the profile and the finished tree built from
// it. Each benchmark makes its own and drops it when it ends, so the benchmarks
// after them run in a heap without these tens of thousands of nodes.
struct Fixture {
  QTemporaryDir dir;
  Json profile = largeProfile();
  MergeInputs inputs = mergeInputs(dir.filePath(QStringLiteral("profiles")));
  QString configPath = dir.filePath(QStringLiteral("config.yaml"));
  // The finished tree, as yaml-cpp holds it.
  YAML::Node finished = toYaml(kernelconfig::mergeConfig(profile, inputs));
};

void yamlCppEmitAndWrite(const Fixture& f) {
  YAML::Emitter out;
  out << f.finished;
  writePlain(f.configPath, out.c_str(), out.size());
}

void BM_YamlCppEmitFinishedTree(benchmark::State& state) {
  const Fixture f;
  for (auto _ : state) yamlCppEmitAndWrite(f);
}
BENCHMARK(BM_YamlCppEmitFinishedTree)->Unit(benchmark::kMillisecond);

// The merge of the profile with the inputs, the YAML encoding and the atomic
// write, against the plain emit and write timed in the same iteration. The
// copy of the profile (the kernel's reply, which the client owns) is not counted.
void BM_GenerateAndWriteConfig(benchmark::State& state) {
  const Fixture f;
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Json copy = f.profile;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    yamlCppEmitAndWrite(f);
    baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    const Json merged = kernelconfig::mergeConfig(std::move(copy), f.inputs);
    const QString error = kernelconfig::writeConfigFile(f.configPath, merged);
    subject += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
  }
  state.counters["vsYamlCpp"] = subject / baseline;
}
BENCHMARK(BM_GenerateAndWriteConfig)->Unit(benchmark::kMillisecond);

}  // namespace
