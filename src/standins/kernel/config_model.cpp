/*
 * Turns a parsed configuration document into a checked KernelConfig and keeps that model's lookups
 * and group members current. buildConfig applies settings first, then proxies, providers, groups
 * and rules, because each later section names things the earlier ones defined. Broken structure
 * throws ConfigError and yields no model, while unreadable provider content and unsupported group
 * filters only add a warning. Providers may change afterwards, so each group's written sources are
 * kept apart from its computed members, and reindex derives the members and the name tables again.
 * Callers that change proxies, providers or groups must call reindex before they use findProxy or
 * findGroup.
 */
#include "config_model.h"

#include "home_files.h"
#include "yaml_json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <regex>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace lumvik {
namespace {

// Pairs the word a configuration uses for a proxy type with the name stored in ProxyEntry::type.
struct TypeName {
  std::string_view keyword;
  std::string_view name;
};

// The array size must match the number of pairs. A spare slot would hold an empty keyword, and
// readProxy would then accept a proxy that has no type.
constexpr std::array<TypeName, 16> kProxyTypes = {{
    {"ss", "Shadowsocks"},   {"ssr", "ShadowsocksR"}, {"snell", "Snell"},     {"socks5", "Socks5"},
    {"http", "Http"},        {"vmess", "Vmess"},      {"vless", "Vless"},     {"trojan", "Trojan"},
    {"hysteria", "Hysteria"}, {"hysteria2", "Hysteria2"}, {"wireguard", "WireGuard"}, {"tuic", "Tuic"},
    {"ssh", "Ssh"},          {"mieru", "Mieru"},      {"anytls", "AnyTLS"},   {"direct", "Direct"},
}};

// Proxies every configuration has.
const std::vector<ProxyEntry>& builtinProxies() {
  // Built once and shared by all callers. reindex puts these entries at the front of allProxies_,
  // and their count tells it where the other proxies begin.
  static const std::vector<ProxyEntry> proxies = {
      {"DIRECT", "Direct", true},     {"REJECT", "Reject", true}, {"REJECT-DROP", "RejectDrop", true},
      {"PASS", "Pass", true},         {"COMPATIBLE", "Compatible", true},
  };
  return proxies;
}

// Upper case only, since buildConfig raises a rule's type to upper case before it looks here. Keep
// the size equal to the list, or an empty entry would let an empty rule type through.
constexpr std::array<std::string_view, 34> kRuleTypes = {
    "DOMAIN",       "DOMAIN-SUFFIX", "DOMAIN-KEYWORD", "DOMAIN-REGEX",  "GEOSITE",       "GEOIP",
    "IP-CIDR",      "IP-CIDR6",      "IP-SUFFIX",      "IP-ASN",        "SRC-GEOIP",     "SRC-IP-ASN",
    "SRC-IP-CIDR",  "SRC-IP-SUFFIX", "DST-PORT",       "SRC-PORT",      "IN-PORT",       "IN-TYPE",
    "IN-USER",      "IN-NAME",       "PROCESS-PATH",   "PROCESS-PATH-REGEX", "PROCESS-NAME", "PROCESS-NAME-REGEX",
    "UID",          "NETWORK",       "DSCP",           "RULE-SET",      "AND",           "OR",
    "NOT",          "SUB-RULE",      "MATCH",          "GEOIP-ASN",
};

constexpr std::array<std::string_view, 3> kModes = {"rule", "global", "direct"};
constexpr std::array<std::string_view, 5> kLogLevels = {"debug", "info", "warning", "error", "silent"};
constexpr std::array<std::string_view, 4> kDnsModes = {"normal", "fake-ip", "redir-host", "hosts"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& values, std::string_view value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

std::string quote(std::string_view text) { return "'" + std::string(text) + "'"; }

// Treats a key with a null value like a missing key, so "port:" with nothing after it counts as
// not given. The pointer refers into the object and lives only as long as the object stays
// unchanged.
const Json* member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Missing and null give an empty string, which callers test to report a required field. A number
// is turned into its text, so an unquoted name such as 123 becomes "123"; booleans, lists and
// mappings are refused.
std::string textOf(const Json& object, std::string_view key, const std::string& context) {
  const Json* value = member(object, key);
  if (!value) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return value->dump();
  throw ConfigError(context + ": " + std::string(key) + " must be a string");
}

// The fallback covers only a missing or null key. A value of another type, such as the string
// "true" or the number 1, is an error and is not converted.
bool flagOf(const Json& object, std::string_view key, const std::string& context, bool fallback = false) {
  const Json* value = member(object, key);
  if (!value) return fallback;
  if (!value->is_boolean()) throw ConfigError(context + ": " + std::string(key) + " must be a boolean");
  return value->get<bool>();
}

// A missing list and an empty list both give no names, so callers cannot tell them apart. Numbers
// are accepted as names, as in textOf, and duplicates are kept.
std::vector<std::string> namesOf(const Json& object, std::string_view key, const std::string& context) {
  std::vector<std::string> names;
  const Json* value = member(object, key);
  if (!value) return names;
  if (!value->is_array()) throw ConfigError(context + ": " + std::string(key) + " must be a list");
  for (const auto& item : *value) {
    if (item.is_string()) {
      names.push_back(item.get<std::string>());
    } else if (item.is_number()) {
      names.push_back(item.dump());
    } else {
      throw ConfigError(context + ": " + std::string(key) + " must be a list of names");
    }
  }
  return names;
}

// Checks one proxy by itself; unique names are the caller's task, as buildConfig and
// readProviderProxies apply different rules. Errors cite the index until the name is known and the
// name from then on.
ProxyEntry readProxy(const Json& raw, std::size_t index) {
  const std::string context = "proxy " + std::to_string(index);
  if (!raw.is_object()) throw ConfigError(context + ": not a mapping");
  ProxyEntry proxy;
  proxy.name = textOf(raw, "name", context);
  if (proxy.name.empty()) throw ConfigError(context + ": missing name");
  const std::string named = "proxy " + quote(proxy.name);
  const std::string keyword = textOf(raw, "type", named);
  const auto type = std::find_if(kProxyTypes.begin(), kProxyTypes.end(),
                                 [&](const TypeName& t) { return t.keyword == keyword; });
  if (type == kProxyTypes.end()) throw ConfigError(named + ": unsupported proxy type: " + keyword);
  proxy.type = type->name;
  // A "direct" proxy needs no server or port; all other types need both.
  if (keyword != "direct") {
    if (textOf(raw, "server", named).empty()) throw ConfigError(named + ": missing server");
    const Json* port = member(raw, "port");
    // Starting at 0 lets one range check reject a missing port, a value of the wrong type and text
    // without a leading number. A quoted port such as "443" is read as 443.
    std::int64_t number = 0;
    if (port && port->is_number_integer()) {
      number = port->get<std::int64_t>();
    } else if (port && port->is_string()) {
      number = std::atoll(port->get_ref<const std::string&>().c_str());
    }
    if (number < 1 || number > 65535) throw ConfigError(named + ": missing or invalid port");
  }
  proxy.udp = flagOf(raw, "udp", named);
  return proxy;
}

// A group filter as the kernel writes it: "(?i)" in front turns case off.
std::optional<std::regex> filterOf(const std::string& pattern, std::vector<std::string>& warnings,
                                   const std::string& context) {
  // No pattern means no filter, which reindex reads as letting each name through.
  if (pattern.empty()) return std::nullopt;
  auto flags = std::regex::ECMAScript;
  std::string body = pattern;
  // The ECMAScript grammar of std::regex has no inline "(?i)", so the prefix is cut off and
  // becomes a flag: "(?i)hk|tokyo" compiles as "hk|tokyo" and matches "HK 01".
  if (body.rfind("(?i)", 0) == 0) {
    body.erase(0, 4);
    flags |= std::regex::icase;
  }
  try {
    return std::regex(body, flags);
  } catch (const std::regex_error&) {
    // The warning quotes the pattern as written, prefix included. Returning no filter afterwards
    // means the group takes all the names its sources bring.
    warnings.push_back(context + ": filter " + quote(pattern) + " is not supported and is ignored");
    return std::nullopt;
  }
}

// The home directory is needed only when a path is given, so a document whose providers have no
// path can be read without one. A path that does not resolve under home stops the whole
// configuration.
std::optional<fs::path> providerPath(const Json& raw, const std::optional<fs::path>& home, const std::string& context) {
  const std::string path = textOf(raw, "path", context);
  if (path.empty()) return std::nullopt;
  if (!home) throw ConfigError(context + ": path " + quote(path) + " needs the home directory");
  const PathResult resolved = resolveForChange(*home, path, *home);
  if (!resolved.path) throw ConfigError(context + ": path is not subpath of home directory: " + path);
  return resolved.path;
}

// Reads and checks only the declaration; loadProvider fetches the content later. An error here
// ends buildConfig, whereas content that cannot be read costs no more than a warning.
ProviderEntry readProvider(const std::string& name, const Json& raw, bool ruleProvider,
                           const std::optional<fs::path>& home) {
  const std::string context = (ruleProvider ? "rule provider " : "proxy provider ") + quote(name);
  if (!raw.is_object()) throw ConfigError(context + ": not a mapping");
  ProviderEntry provider;
  provider.name = name;
  provider.ruleProvider = ruleProvider;
  const std::string type = textOf(raw, "type", context);
  if (type == "http") {
    provider.vehicle = Vehicle::Http;
    provider.url = textOf(raw, "url", context);
    if (provider.url.empty()) throw ConfigError(context + ": missing url");
  } else if (type == "file") {
    provider.vehicle = Vehicle::File;
  } else if (type == "inline") {
    provider.vehicle = Vehicle::Inline;
  } else {
    throw ConfigError(context + ": unsupported vehicle type: " + type);
  }
  provider.path = providerPath(raw, home, context);
  // Only the file vehicle requires a path. For http the path is optional, and without one
  // loadProvider finds nothing to read.
  if (provider.vehicle == Vehicle::File && !provider.path) throw ConfigError(context + ": missing path");
  // Behavior is mandatory for a rule provider and has no default, while a missing format means
  // "yaml". Both fields stay empty for proxy providers.
  if (ruleProvider) {
    provider.behavior = textOf(raw, "behavior", context);
    if (provider.behavior != "domain" && provider.behavior != "ipcidr" && provider.behavior != "classical") {
      throw ConfigError(context + ": unsupported behavior: " + provider.behavior);
    }
    provider.format = textOf(raw, "format", context);
    if (provider.format.empty()) provider.format = "yaml";
    if (provider.format != "yaml" && provider.format != "text" && provider.format != "mrs") {
      throw ConfigError(context + ": unsupported format: " + provider.format);
    }
  }
  return provider;
}

// Loads what a provider holds: its inline payload or its file, when there is one. A provider
// that cannot be read stays empty with a warning, as the kernel keeps running without it.
void loadProvider(ProviderEntry& provider, const Json& raw, std::vector<std::string>& warnings) {
  const std::string context = (provider.ruleProvider ? "rule provider " : "proxy provider ") + quote(provider.name);
  try {
    if (provider.vehicle == Vehicle::Inline) {
      const Json* payload = member(raw, "payload");
      if (provider.ruleProvider) {
        // An inline rule payload that is missing or not a list counts as zero rules and gives no
        // warning.
        provider.ruleCount = payload && payload->is_array() ? payload->size() : 0;
      } else {
        // The payload is wrapped as {"proxies": [...]} so that inline proxies pass the same checks
        // as file content. A missing payload becomes an empty list, because readProviderProxies
        // rejects a document without one.
        Json document = Json::object();
        document["proxies"] = payload ? *payload : Json::array();
        provider.proxies = readProviderProxies(document);
      }
      provider.updatedAt = std::chrono::system_clock::now();
      return;
    }
    std::error_code error;
    // No path or no file yet is a normal state: the provider stays empty, gets no warning, and
    // updatedAt remains unset. Nothing is downloaded here, so an http provider only shows what its
    // file already holds.
    if (!provider.path || !fs::exists(*provider.path, error)) return;
    const std::string text = readFileText(*provider.path);
    if (provider.ruleProvider) {
      provider.ruleCount = countProviderRules(text, provider.format);
    } else {
      provider.proxies = readProviderProxies(parseYaml(text));
    }
    // The file's modification time tells how old the content is. It runs on the file clock and
    // must be converted to the system clock; if it cannot be read, the current time stands in.
    const auto written = fs::last_write_time(*provider.path, error);
    provider.updatedAt = error ? std::chrono::system_clock::now()
                               : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                     std::chrono::file_clock::to_sys(written));
  } catch (const ConfigError& error) {
    // Clears both kinds of content so that count() gives 0 for a provider that failed to load.
    provider.proxies.clear();
    provider.ruleCount = 0;
    warnings.push_back(context + ": " + error.what());
  }
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The cast to unsigned char is needed because isspace is undefined for negative char values, which
// bytes of non-ASCII text can be.
std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::string_view groupTypeName(GroupKind kind) {
  switch (kind) {
    case GroupKind::Selector: return "Selector";
    case GroupKind::URLTest: return "URLTest";
    case GroupKind::Fallback: return "Fallback";
    case GroupKind::LoadBalance: return "LoadBalance";
    case GroupKind::Relay: return "Relay";
  }
  // Reached only for a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new kind is not handled.
  return "Selector";
}

std::optional<GroupKind> groupKindOfKeyword(std::string_view keyword) {
  if (keyword == "select") return GroupKind::Selector;
  if (keyword == "url-test") return GroupKind::URLTest;
  if (keyword == "fallback") return GroupKind::Fallback;
  if (keyword == "load-balance") return GroupKind::LoadBalance;
  if (keyword == "relay") return GroupKind::Relay;
  return std::nullopt;
}

std::string_view vehicleName(Vehicle vehicle) {
  switch (vehicle) {
    case Vehicle::Http: return "HTTP";
    case Vehicle::File: return "File";
    case Vehicle::Inline: return "Inline";
  }
  return "File";
}

// Looks in the table reindex built, so it finds nothing before the first reindex. The pointer
// refers into allProxies_, which reindex clears and refills; do not keep it across that call.
const ProxyEntry* KernelConfig::findProxy(std::string_view name) const {
  const auto it = proxyIndex_.find(std::string(name));
  return it == proxyIndex_.end() ? nullptr : &allProxies_[it->second];
}

// The index holds positions in groups, so adding, removing or moving a group makes it stale until
// reindex runs. The pointer is valid only while groups is not resized or reordered.
const GroupEntry* KernelConfig::findGroup(std::string_view name) const {
  const auto it = groupIndex_.find(std::string(name));
  return it == groupIndex_.end() ? nullptr : &groups[it->second];
}

// Searches the vector directly and does not depend on reindex, which lets buildConfig check a
// group's "use" names while the model is still being filled.
ProviderEntry* KernelConfig::findProvider(std::string_view name) {
  const auto it = std::find_if(providers.begin(), providers.end(), [&](const ProviderEntry& p) { return p.name == name; });
  return it == providers.end() ? nullptr : &*it;
}

const ProviderEntry* KernelConfig::findProvider(std::string_view name) const {
  // Reuses the search above; it modifies nothing, and the result becomes const again on return.
  return const_cast<KernelConfig*>(this)->findProvider(name);
}

// Recomputes everything from proxies, providers, groups and groupSources_, so repeated calls give
// the same result. Group members are overwritten: a lasting change belongs in groupSources_, not
// in members.
void KernelConfig::reindex() {
  allProxies_.clear();
  proxyIndex_.clear();
  groupIndex_.clear();
  const auto addProxy = [this](const ProxyEntry& proxy) {
    // A provider's proxy that repeats a name already known is left out.
    if (proxyIndex_.emplace(proxy.name, allProxies_.size()).second) allProxies_.push_back(proxy);
  };
  // The order decides who keeps a repeated name: built-in proxies win over the configuration's,
  // and those over the providers'. It is also the order that allProxies() reports.
  for (const auto& proxy : builtinProxies()) addProxy(proxy);
  for (const auto& proxy : proxies) addProxy(proxy);
  for (const auto& provider : providers) {
    if (provider.ruleProvider) continue;
    for (const auto& proxy : provider.proxies) addProxy(proxy);
  }
  for (std::size_t i = 0; i < groups.size(); ++i) groupIndex_.emplace(groups[i].name, i);

  // Members: the listed ones, then those that the providers and "include-all" bring.
  std::vector<std::string> unused;
  // The built-in "GLOBAL" group is appended without a source, so groupSources_ is then one shorter
  // than groups and the loop ends before it. A "GLOBAL" from the configuration has a source and is
  // handled here like other groups.
  for (std::size_t i = 0; i < groups.size() && i < groupSources_.size(); ++i) {
    const GroupSource& source = groupSources_[i];
    GroupEntry& group = groups[i];
    group.members = source.explicitMembers;
    std::vector<std::string> brought;
    if (source.includeProxies) {
      for (const auto& proxy : proxies) brought.push_back(proxy.name);
    }
    for (const auto& provider : providers) {
      if (provider.ruleProvider) continue;
      const bool used = source.includeProviders ||
                        std::find(source.use.begin(), source.use.end(), provider.name) != source.use.end();
      if (!used) continue;
      for (const auto& proxy : provider.proxies) brought.push_back(proxy.name);
    }
    // Warnings about bad patterns go to a throwaway list, since buildConfig already reported them
    // once; otherwise each reindex would repeat them.
    const auto filter = filterOf(source.filter, unused, group.name);
    const auto exclude = filterOf(source.excludeFilter, unused, group.name);
    // Filters apply only to names brought by providers or the include flags, not to listed
    // members. With B listed, A, B and C brought and "C" excluded, the members become B, A. The
    // patterns search anywhere in the name.
    for (const auto& name : brought) {
      if (filter && !std::regex_search(name, *filter)) continue;
      if (exclude && std::regex_search(name, *exclude)) continue;
      if (std::find(group.members.begin(), group.members.end(), name) == group.members.end()) {
        group.members.push_back(name);
      }
    }
  }

  // The built-in "GLOBAL" group lists every group and proxy unless the configuration has its own.
  if (!customGlobal_ && !groups.empty() && groups.back().name == kGlobalGroup) {
    GroupEntry& global = groups.back();
    global.members = {"DIRECT", "REJECT"};
    for (const auto& group : groups) {
      if (group.name != kGlobalGroup) global.members.push_back(group.name);
    }
    // Starts after the built-in proxies. DIRECT and REJECT were already placed first, and the
    // other built-in ones are left out. With one group Auto and one proxy ss1 the list is DIRECT,
    // REJECT, Auto, ss1.
    for (std::size_t i = builtinProxies().size(); i < allProxies_.size(); ++i) {
      global.members.push_back(allProxies_[i].name);
    }
  }
}

std::string modeOf(std::string_view text) {
  std::string mode(text);
  std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return mode;
}

// Also serves as the schema for buildConfig: only keys present here are taken from a document, and
// the type of each default is the type the document must supply. Adding a live setting therefore
// starts here.
Json defaultSettings() {
  Json tun = Json::object();
  tun["enable"] = false;
  tun["device"] = "lumvik";
  tun["auto-route"] = false;
  tun["stack"] = "mixed";
  tun["dns-hijack"] = Json::array({"any:53"});
  tun["route-address"] = Json::array();
  Json settings = Json::object();
  settings["tun"] = std::move(tun);
  settings["mixed-port"] = 7890;
  settings["allow-lan"] = false;
  settings["find-process-mode"] = "always";
  settings["mode"] = "rule";
  settings["log-level"] = "info";
  settings["ipv6"] = false;
  settings["tcp-concurrent"] = false;
  settings["external-controller"] = "";
  settings["secret"] = "";
  settings["unified-delay"] = false;
  return settings;
}

// Returns at least one part, even for an empty line, so callers may read the first without a
// check. Each part is trimmed, and empty parts between commas are kept.
std::vector<std::string> splitRule(std::string_view line) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (const char c : line) {
    // Commas count only at depth 0, so "AND,((DOMAIN,a.com),(NETWORK,udp)),DIRECT" gives three
    // parts with the nested conditions whole in the second. A stray closing parenthesis leaves the
    // depth at 0.
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(trimmed(current));
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  parts.push_back(trimmed(current));
  return parts;
}

std::vector<ProxyEntry> readProviderProxies(const Json& document) {
  if (!document.is_object()) throw ConfigError("provider content is not a mapping");
  const Json* list = member(document, "proxies");
  if (!list) throw ConfigError("provider content has no proxies");
  if (!list->is_array()) throw ConfigError("proxies must be a list");
  std::vector<ProxyEntry> proxies;
  std::set<std::string> names;
  for (std::size_t i = 0; i < list->size(); ++i) {
    ProxyEntry proxy = readProxy((*list)[i], i);
    // A name repeated within one provider rejects the whole content, while a name that clashes
    // with another provider or the configuration is dropped quietly by reindex.
    if (!names.insert(proxy.name).second) throw ConfigError("duplicate proxy name: " + proxy.name);
    proxies.push_back(std::move(proxy));
  }
  return proxies;
}

std::size_t countProviderRules(std::string_view text, std::string_view format) {
  if (format == "mrs") return 0;  // a binary rule set: its size is not counted here
  if (format == "text") {
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
      // The last line may lack a newline; find then returns npos and min cuts it to the text's
      // end. Setting start one past the end finishes the loop. Blank lines and lines starting with
      // "#" are not counted.
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = trimmed(text.substr(start, end - start));
      if (!line.empty() && line.front() != '#') ++count;
      start = end + 1;
    }
    return count;
  }
  const Json document = parseYaml(text);
  const Json* payload = document.is_object() ? member(document, "payload") : nullptr;
  if (!payload || !payload->is_array()) throw ConfigError("rule provider content has no payload list");
  return payload->size();
}

// Works on a local model that is returned only at the end, so an error at any stage leaves the
// caller with nothing half built.
KernelConfig buildConfig(const Json& document, const std::optional<fs::path>& home) {
  if (!document.is_object()) throw ConfigError("configuration is not a mapping");
  KernelConfig config;

  // Live settings.
  config.settings = defaultSettings();
  // Walks the defaults rather than the document, so unknown top-level keys are ignored. A key that
  // is missing or null keeps its default.
  for (auto& [key, value] : config.settings.items()) {
    const Json* given = member(document, key);
    if (!given) continue;
    if (key == "tun") {
      if (!given->is_object()) throw ConfigError("tun must be a mapping");
      // Merges key by key, so a document that sets only "enable" keeps the default device and
      // stack. Keys without a default are added too, and the values are not checked by type.
      for (const auto& [tunKey, tunValue] : given->items()) value[tunKey] = tunValue;
      continue;
    }
    if (value.is_boolean() && !given->is_boolean()) throw ConfigError(key + " must be a boolean");
    // Integers only: 7890 is accepted, 7890.5 is not.
    if (value.is_number() && !given->is_number_integer()) throw ConfigError(key + " must be an integer");
    if (value.is_string() && !given->is_string()) throw ConfigError(key + " must be a string");
    value = *given;
  }
  const std::string mode = config.settings["mode"].get<std::string>();
  // The mode is compared without regard to case and stored in lower case, so "Rule" becomes
  // "rule"; the error shows the original spelling. The log level below must match exactly.
  if (!oneOf(kModes, modeOf(mode))) throw ConfigError("invalid mode: " + mode);
  config.settings["mode"] = modeOf(mode);
  if (!oneOf(kLogLevels, config.settings["log-level"].get<std::string>())) {
    throw ConfigError("invalid log level: " + config.settings["log-level"].get<std::string>());
  }
  // An unknown or malformed DNS mode is no error: dnsMode simply keeps its default.
  if (const Json* dns = member(document, "dns"); dns && dns->is_object()) {
    if (const Json* mode = member(*dns, "enhanced-mode"); mode && mode->is_string() && oneOf(kDnsModes, mode->get<std::string>())) {
      config.dnsMode = mode->get<std::string>();
    }
  }

  // Proxies and groups share one set of names, because group members and rule targets refer to
  // either by name alone. Names from providers are not entered here.
  std::set<std::string> taken;
  for (const auto& proxy : builtinProxies()) taken.insert(proxy.name);

  // Proxies.
  if (const Json* list = member(document, "proxies")) {
    if (!list->is_array()) throw ConfigError("proxies must be a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
      ProxyEntry proxy = readProxy((*list)[i], i);
      // "GLOBAL" is refused for a proxy because that name is kept for the group, though it is not
      // in the set.
      if (proxy.name == kGlobalGroup || !taken.insert(proxy.name).second) {
        throw ConfigError("duplicate proxy name: " + proxy.name);
      }
      config.proxies.push_back(std::move(proxy));
    }
  }

  // Providers.
  for (const bool rules : {false, true}) {
    // The first pass reads proxy providers and the second rule providers, which gives the order
    // that the providers field promises.
    const Json* map = member(document, rules ? "rule-providers" : "proxy-providers");
    if (!map) continue;
    if (!map->is_object()) throw ConfigError(std::string(rules ? "rule-providers" : "proxy-providers") + " must be a mapping");
    for (const auto& [name, raw] : map->items()) {
      ProviderEntry provider = readProvider(name, raw, rules, home);
      loadProvider(provider, raw, config.warnings);
      config.providers.push_back(std::move(provider));
    }
  }

  // Groups.
  if (const Json* list = member(document, "proxy-groups")) {
    if (!list->is_array()) throw ConfigError("proxy-groups must be a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& raw = (*list)[i];
      const std::string context = "proxy group " + std::to_string(i);
      if (!raw.is_object()) throw ConfigError(context + ": not a mapping");
      GroupEntry group;
      group.name = textOf(raw, "name", context);
      if (group.name.empty()) throw ConfigError(context + ": missing name");
      const std::string named = "proxy group " + quote(group.name);
      const std::string keyword = textOf(raw, "type", named);
      const auto kind = groupKindOfKeyword(keyword);
      if (!kind) throw ConfigError(named + ": unsupported group type: " + keyword);
      group.kind = *kind;
      if (const std::string url = textOf(raw, "url", named); !url.empty()) group.testUrl = url;
      group.hidden = flagOf(raw, "hidden", named);
      group.icon = textOf(raw, "icon", named);

      KernelConfig::GroupSource source;
      // The source records what the configuration wrote; group.members stays empty until reindex
      // combines it with what the providers hold.
      source.explicitMembers = namesOf(raw, "proxies", named);
      source.use = namesOf(raw, "use", named);
      // "include-all" switches on both of the narrower flags, and setting one of them to false
      // does not undo it.
      const bool includeAll = flagOf(raw, "include-all", named);
      source.includeProxies = includeAll || flagOf(raw, "include-all-proxies", named);
      source.includeProviders = includeAll || flagOf(raw, "include-all-providers", named);
      source.filter = textOf(raw, "filter", named);
      source.excludeFilter = textOf(raw, "exclude-filter", named);
      // A group needs at least one source of members. The sources may still turn out empty, for
      // instance when a provider has no file yet.
      if (source.explicitMembers.empty() && source.use.empty() && !source.includeProxies && !source.includeProviders) {
        throw ConfigError(named + ": `use` or `proxies` missing");
      }
      for (const auto& name : source.use) {
        const ProviderEntry* provider = config.findProvider(name);
        if (!provider || provider->ruleProvider) throw ConfigError(named + ": proxy provider " + quote(name) + " not found");
      }
      // Called only for the warnings; the compiled pattern is dropped and reindex builds it again.
      filterOf(source.filter, config.warnings, named);
      filterOf(source.excludeFilter, config.warnings, named);
      // "GLOBAL" skips the shared name set and sets the flag that stops reindex from replacing its
      // members with the automatic list.
      if (group.name == kGlobalGroup) {
        config.customGlobal_ = true;
      } else if (!taken.insert(group.name).second) {
        throw ConfigError("duplicate proxy name: " + group.name);
      }
      config.groups.push_back(std::move(group));
      config.groupSources_.push_back(std::move(source));
    }
  }
  // "GLOBAL" comes last, whether the configuration defines it or not.
  if (config.customGlobal_) {
    const auto global = std::find_if(config.groups.begin(), config.groups.end(),
                                     [](const GroupEntry& g) { return g.name == kGlobalGroup; });
    const auto index = static_cast<std::size_t>(global - config.groups.begin());
    // Moves "GLOBAL" to the end and keeps the order of the others: A, GLOBAL, B becomes A, B,
    // GLOBAL. The sources must be rotated in the same way, as reindex pairs them with groups by
    // position.
    std::rotate(global, global + 1, config.groups.end());
    std::rotate(config.groupSources_.begin() + static_cast<std::ptrdiff_t>(index),
                config.groupSources_.begin() + static_cast<std::ptrdiff_t>(index) + 1, config.groupSources_.end());
  } else {
    GroupEntry global;
    global.name = kGlobalGroup;
    config.groups.push_back(std::move(global));
  }
  // Must follow the placement of "GLOBAL", since the index stores positions, and precede the
  // checks below, which rely on the lookups and the full member lists.
  config.reindex();

  // Every listed member must exist, and no group may reach itself.
  for (std::size_t i = 0; i < config.groupSources_.size(); ++i) {
    for (const auto& name : config.groupSources_[i].explicitMembers) {
      // Only listed names need this check, as brought ones come from existing proxies. A
      // provider's proxy may be listed too, provided its content was loaded. No group may list
      // "GLOBAL".
      if (name == kGlobalGroup || (!config.findProxy(name) && !config.findGroup(name))) {
        throw ConfigError("proxy group " + quote(config.groups[i].name) + ": proxy " + quote(name) + " not found");
      }
    }
  }
  // A depth-first walk: path holds the groups being visited and done those finished. If A lists B
  // and B lists A, the walk meets A again while it is still on the path and throws. Two groups
  // sharing a third are fine, because the third is done by then.
  std::set<std::string> done;
  std::vector<std::string> path;
  const std::function<void(const GroupEntry&)> visit = [&](const GroupEntry& group) {
    if (done.count(group.name)) return;
    if (std::find(path.begin(), path.end(), group.name) != path.end()) {
      throw ConfigError("loop is detected in proxy group: " + group.name);
    }
    path.push_back(group.name);
    for (const auto& name : group.members) {
      // A member that is not a group is a proxy and ends this branch. A group that lists itself is
      // not entered again but caught by the next line.
      if (const GroupEntry* inner = config.findGroup(name); inner && inner != &group) visit(*inner);
      if (name == group.name) throw ConfigError("loop is detected in proxy group: " + group.name);
    }
    path.pop_back();
    done.insert(group.name);
  };
  for (const auto& group : config.groups) {
    // The built-in "GLOBAL" needs no visit: it lists the other groups, and each of those is
    // visited by this loop anyway.
    if (group.name != kGlobalGroup || config.customGlobal_) visit(group);
  }

  // Rules.
  if (const Json* list = member(document, "rules")) {
    if (!list->is_array()) throw ConfigError("rules must be a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& raw = (*list)[i];
      const std::string context = "rules[" + std::to_string(i) + "]";
      if (!raw.is_string()) throw ConfigError(context + ": not a string");
      RuleEntry rule;
      rule.line = raw.get<std::string>();
      const auto parts = splitRule(rule.line);
      // The type is matched without regard to case, while rule.line keeps the text as written.
      rule.type = upper(parts[0]);
      const std::string named = context + " [" + rule.line + "]";
      if (!oneOf(kRuleTypes, rule.type)) throw ConfigError(named + " error: unsupported rule type " + parts[0]);
      // MATCH has no payload, so its target is the second field: "MATCH,DIRECT". Other types need
      // three, as in "DOMAIN,a.com,DIRECT"; further fields are accepted and remain only in
      // rule.line.
      if (rule.type == "MATCH") {
        if (parts.size() < 2) throw ConfigError(named + " error: format invalid");
        rule.target = parts[1];
      } else {
        if (parts.size() < 3) throw ConfigError(named + " error: format invalid");
        rule.payload = parts[1];
        rule.target = parts[2];
      }
      if (rule.type == "RULE-SET") {
        const ProviderEntry* provider = config.findProvider(rule.payload);
        if (!provider || !provider->ruleProvider) throw ConfigError(named + " error: rule set " + rule.payload + " not found");
      }
      // The target may be a proxy, including a provider's, or a group, "GLOBAL" among them. The
      // target of a SUB-RULE is not looked up.
      if (rule.type != "SUB-RULE" && !config.findProxy(rule.target) && !config.findGroup(rule.target)) {
        throw ConfigError(named + " error: proxy [" + rule.target + "] not found");
      }
      config.rules.push_back(std::move(rule));
    }
  }
  return config;
}

}  // namespace lumvik
