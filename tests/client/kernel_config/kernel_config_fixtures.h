#pragma once

// Inputs with every value spelled out, a YAML reader that keeps key order and
// scalar kinds, and a kernel played in memory.

#include <yaml-cpp/yaml.h>

#include <QFile>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/interface.h"
#include "yaml_json.h"
#include "kernel_config/kernel_config.h"

inline Dns testDns() {
  Dns dns;
  dns.enable = true;
  dns.listen = QStringLiteral("0.0.0.0:1053");
  dns.preferH3 = false;
  dns.useHosts = true;
  dns.useSystemHosts = true;
  dns.respectRules = false;
  dns.ipv6 = false;
  dns.defaultNameserver = {QStringLiteral("10.0.0.53")};
  dns.enhancedMode = DnsMode::fakeIp;
  dns.fakeIpRange = QStringLiteral("198.18.0.1/16");
  dns.fakeIpFilter = {QStringLiteral("*.lan")};
  dns.nameserverPolicy = TextMap{{QStringLiteral("+.corp.test"), QStringLiteral("10.0.0.1, 10.0.0.2")},
                                 {QStringLiteral("geosite:cn"), QStringLiteral("https://doh.test/dns-query")}};
  dns.nameserver = {QStringLiteral("https://dns.test/dns-query")};
  dns.fallback = {QStringLiteral("tls://1.1.1.1")};
  dns.proxyServerNameserver = {QStringLiteral("https://dns.test/dns-query")};
  dns.fallbackFilter = FallbackFilter{true, QStringLiteral("CN"), {QStringLiteral("gfw")},
                                      {QStringLiteral("240.0.0.0/4")}, {QStringLiteral("+.example.com")}};
  return dns;
}

inline KarvoConfig testPatch() {
  KarvoConfig patch;
  patch.mixedPort = 7890;
  patch.mode = Mode::rule;
  patch.allowLan = false;
  patch.logLevel = LogLevel::error;
  patch.ipv6 = true;
  patch.findProcessMode = FindProcessMode::always;
  patch.keepAliveInterval = 30;
  patch.unifiedDelay = true;
  patch.tcpConcurrent = true;
  patch.tun = Tun{false, QStringLiteral("lumvik"), true, TunStack::mixed, {QStringLiteral("any:53")}, {}};
  patch.dns = testDns();
  patch.geoXUrl = GeoXUrl{QStringLiteral("https://geo.test/geoip.metadb"), QStringLiteral("https://geo.test/GeoLite2-ASN.mmdb"),
                          QStringLiteral("https://geo.test/geoip.dat"), QStringLiteral("https://geo.test/geosite.dat")};
  patch.geodataLoader = GeodataLoader::memconservative;
  patch.externalController = ExternalControllerStatus::close;
  return patch;
}

inline MergeInputs testMergeInputs() {
  MergeInputs inputs;
  inputs.patch = testPatch();
  inputs.userAgent = QStringLiteral("norvale-test/1.0");
  inputs.profilesPath = QStringLiteral("/home/u/profiles");
  inputs.profileId = QStringLiteral("p1");
  return inputs;
}

inline Json readYamlFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return yamlToJson(YAML::Load(file.readAll().toStdString()));
}

inline std::vector<std::string> topLevelKeys(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}

// A kernel in memory: each method answers through its handler (no handler, no answer).
class MemoryKernel final : public CoreHandlerInterface {
 public:
  using Handler = std::function<std::optional<ActionResult>(const Json& data)>;

  ~MemoryKernel() override { *alive_ = false; }

  void answer(ActionMethod method, Json data, ResultType code = ResultType::success) {
    handlers[method] = [method, data, code](const Json&) {
      return std::optional<ActionResult>(ActionResult{method, data, QStringLiteral("id"), code});
    };
  }

  std::map<ActionMethod, Handler> handlers;
  std::vector<std::pair<ActionMethod, Json>> requests;

  QCoro::Task<QString> preload() override { co_return QString(); }
  QCoro::Task<bool> shutdown() override { co_return true; }
  QCoro::Task<bool> destroy() override { co_return true; }
  [[nodiscard]] bool isCompleted() const override { return true; }
  [[nodiscard]] const CoreTimeouts& timeouts() const override { return timeouts_; }
  QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                  std::optional<std::chrono::milliseconds>) override {
    requests.emplace_back(method, data);
    const auto handler = handlers.find(method);
    if (handler == handlers.end()) co_return std::nullopt;
    co_return handler->second(data);
  }
  QCoro::Task<bool> waitForConnection(std::chrono::milliseconds) override { co_return true; }

 private:
  CoreTimeouts timeouts_;
};
