#pragma once

// The kernel's model of one configuration: proxies, groups, providers and rules read
// from a parsed document, checked the way the kernel checks a profile before using it.

#include "protocol.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumvik {

enum class GroupKind { Selector, URLTest, Fallback, LoadBalance, Relay };

// "Selector", "URLTest", ...: how the kernel reports a group's type.
[[nodiscard]] std::string_view groupTypeName(GroupKind kind);
// "select", "url-test", ...: how a configuration names it.
[[nodiscard]] std::optional<GroupKind> groupKindOfKeyword(std::string_view keyword);

inline constexpr std::string_view kGlobalGroup = "GLOBAL";

struct ProxyEntry {
  std::string name;
  std::string type;  // the kernel's type name: "Shadowsocks", "Vmess", "Direct", ...
  bool udp = false;
};

struct GroupEntry {
  std::string name;
  GroupKind kind = GroupKind::Selector;
  std::vector<std::string> members;
  std::optional<std::string> testUrl;
  bool hidden = false;
  std::string icon;
};

enum class Vehicle { Http, File, Inline };
[[nodiscard]] std::string_view vehicleName(Vehicle vehicle);

struct ProviderEntry {
  std::string name;
  bool ruleProvider = false;
  Vehicle vehicle = Vehicle::File;
  std::string url;
  std::optional<std::filesystem::path> path;  // inside the home directory
  std::string behavior;                        // rule providers
  std::string format;                          // rule providers: yaml, text, mrs
  std::vector<ProxyEntry> proxies;             // proxy providers
  std::size_t ruleCount = 0;                   // rule providers
  std::optional<std::chrono::system_clock::time_point> updatedAt;

  [[nodiscard]] std::size_t count() const { return ruleProvider ? ruleCount : proxies.size(); }
};

struct RuleEntry {
  std::string line;
  std::string type;  // upper case as written: "DOMAIN-SUFFIX", "MATCH", ...
  std::string payload;
  std::string target;
};

struct KernelConfig {
  std::vector<ProxyEntry> proxies;      // the configuration's own proxies, in order
  std::vector<GroupEntry> groups;       // in order; "GLOBAL" is always the last
  std::vector<ProviderEntry> providers;  // proxy providers, then rule providers
  std::vector<RuleEntry> rules;
  Json settings;                         // the live settings: mode, log-level, ports, tun, ...
  std::string dnsMode = "normal";
  std::vector<std::string> warnings;     // problems that do not stop the configuration

  // Any proxy by name: the built-in ones, the configuration's and the providers'.
  [[nodiscard]] const ProxyEntry* findProxy(std::string_view name) const;
  [[nodiscard]] const GroupEntry* findGroup(std::string_view name) const;
  [[nodiscard]] ProviderEntry* findProvider(std::string_view name);
  [[nodiscard]] const ProviderEntry* findProvider(std::string_view name) const;
  // Every proxy in snapshot order: the built-in ones, the configuration's, the providers'.
  [[nodiscard]] const std::vector<ProxyEntry>& allProxies() const { return allProxies_; }
  // Rebuilds the lookup tables and the provider members of the groups after providers changed.
  void reindex();

 private:
  std::unordered_map<std::string, std::size_t> proxyIndex_;  // into allProxies_
  std::unordered_map<std::string, std::size_t> groupIndex_;
  std::vector<ProxyEntry> allProxies_;
  friend KernelConfig buildConfig(const Json&, const std::optional<std::filesystem::path>&);

  struct GroupSource {
    std::vector<std::string> explicitMembers;
    std::vector<std::string> use;
    bool includeProxies = false;
    bool includeProviders = false;
    std::string filter;
    std::string excludeFilter;
  };
  std::vector<GroupSource> groupSources_;  // parallel to groups
  bool customGlobal_ = false;
};

// The live settings before any configuration is loaded.
[[nodiscard]] Json defaultSettings();

// A mode as kernels read it: without regard to case ("Rule" is "rule").
[[nodiscard]] std::string modeOf(std::string_view text);

// Reads the model from a parsed document. `home` resolves provider paths; a path outside it
// is refused. Throws ConfigError with the message the client shows.
[[nodiscard]] KernelConfig buildConfig(const Json& document, const std::optional<std::filesystem::path>& home);

// Splits a rule line at the commas outside parentheses.
[[nodiscard]] std::vector<std::string> splitRule(std::string_view line);

// Reads a proxy provider's content: {"proxies": [...]}. Throws ConfigError.
[[nodiscard]] std::vector<ProxyEntry> readProviderProxies(const Json& document);
// Counts a rule provider's rules in its content of the given format. Throws ConfigError.
[[nodiscard]] std::size_t countProviderRules(std::string_view text, std::string_view format);

}  // namespace lumvik
