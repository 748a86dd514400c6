/*
 * Makes up delays, routes and traffic from string hashes and one seeded generator instead of real
 * network work. A tick first moves bytes on the connections already open and drops the expired
 * ones, then may open one more, sending it through the rules to a chain of proxies. The counters
 * and the list of open connections that a tick leaves behind are what the traffic and connection
 * queries read. Ports, ids, byte counts and lifetimes come from the same generator, so adding,
 * removing or reordering a draw changes everything later in the run.
 */
#include "simulation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace lumvik {
namespace {

constexpr int kFailOneIn = 6;
constexpr int kMinDelayMs = 40;
// Used as a modulus, so the spread itself is never added: the largest delay is 40 + 359 = 399.
constexpr int kDelaySpreadMs = 360;
constexpr int kDirectDelayMs = 12;

struct Destination {
  std::string_view host;
  int port;
  std::string_view network;
};

// Hosts are in lower case because the rule matching lowers the rule's payload but not the host.
constexpr std::array<Destination, 6> kDestinations = {{
    {"www.example.com", 443, "tcp"},
    {"api.example.org", 443, "tcp"},
    {"cdn.example.net", 443, "tcp"},
    {"time.example.com", 123, "udp"},
    {"mail.example.org", 993, "tcp"},
    {"static.example.net", 80, "tcp"},
}};

struct Process {
  std::string_view name;
  std::string_view path;
};

// Both tables are walked with the same counter. As 3 divides 6, a destination keeps its process:
// entries 0 and 3 go with the first process, 1 and 4 with the second, 2 and 5 with the third.
constexpr std::array<Process, 3> kProcesses = {{
    {"firefox", "/usr/lib/firefox/firefox"},
    {"curl", "/usr/bin/curl"},
    {"git", "/usr/bin/git"},
}};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7f would be where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The name the kernel reports for a matched rule type.
std::string_view ruleName(std::string_view type) {
  if (type == "DOMAIN") return "Domain";
  if (type == "DOMAIN-SUFFIX") return "DomainSuffix";
  if (type == "DOMAIN-KEYWORD") return "DomainKeyword";
  if (type == "DST-PORT") return "DstPort";
  if (type == "NETWORK") return "Network";
  return "Match";
}

// Tests one rule on its own; routeOf supplies the order. The host must already be in lower case.
bool matches(const RuleEntry& rule, std::string_view host, int port, std::string_view network) {
  const std::string payload = lower(rule.payload);
  if (rule.type == "MATCH") return true;
  if (rule.type == "DOMAIN") return host == payload;
  if (rule.type == "DOMAIN-SUFFIX") {
    return host == payload ||
           (host.size() > payload.size() && host.ends_with(payload) && host[host.size() - payload.size() - 1] == '.');
  }
  // An empty text is found in every host, so without the first test an empty keyword would match
  // everything.
  if (rule.type == "DOMAIN-KEYWORD") return !payload.empty() && host.find(payload) != std::string_view::npos;
  if (rule.type == "DST-PORT") return payload == std::to_string(port);
  if (rule.type == "NETWORK") return payload == network;
  // Address, geo, process and rule-set rules need real lookups: they never match here.
  return false;
}

// Lays two draws out as a version 4 UUID. The OR with 0x4000 fixes the version digit, so low bits
// 0xabc print as "4abc"; the OR with 0x8000 over 14 bits makes the fourth group start with 8, 9, a
// or b.
std::string hexId(Random& random) {
  const auto a = random.next();
  const auto b = random.next();
  char text[64];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(0x4000 | (a & 0x0fff)),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

// Expects the chain with the proxy used first. {"node-a", "Auto", "Main"} gives "Main[node-a]":
// the target, then the proxy used, with groups between them left out.
std::string usingText(const Route& route) {
  if (route.chains.empty()) return "DIRECT";
  if (route.chains.size() == 1) return route.chains.front();
  return route.chains.back() + "[" + route.chains.front() + "]";
}

}  // namespace

std::uint64_t stableHash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // Without the cast, bytes above 0x7f would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::optional<int> simulatedDelay(std::string_view proxyName) {
  if (proxyName == "REJECT" || proxyName == "REJECT-DROP") return std::nullopt;
  if (proxyName == "DIRECT" || proxyName == "PASS" || proxyName == "COMPATIBLE") return kDirectDelayMs;
  const std::uint64_t hash = stableHash(proxyName);
  if (hash % kFailOneIn == 0) return std::nullopt;
  // The remainder has decided on failure, so the delay comes from the quotient. For a hash of 20,
  // 20 % 6 = 2 passes, 20 / 6 = 3, and the delay is 43 ms.
  return kMinDelayMs + static_cast<int>((hash / kFailOneIn) % kDelaySpreadMs);
}

std::uint64_t Random::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Both ends can come up: between(2, 8) takes a draw modulo 7 and adds 2. An empty or single-value
// range returns low without a draw, so the generator's state stays put.
int Random::between(int low, int high) {
  if (high <= low) return low;
  return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
}

std::string isoTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Seconds and fraction are split from one count, so they belong to the same instant. The
  // fraction is padded to six digits: 1234 microseconds print as ".001234".
  const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
  const long fraction = static_cast<long>(micros % 1'000'000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

Route routeOf(const KernelConfig& config, const Selections& selections, std::string_view host, int port,
              std::string_view network) {
  Route route;
  const std::string mode = config.settings.value("mode", "rule");
  // This target stands for modes other than "global" and "rule", and for rule mode when nothing
  // matches; the rule and payload then stay empty.
  std::string target = "DIRECT";
  if (mode == "global") {
    target = std::string(kGlobalGroup);
  } else if (mode == "rule") {
    for (const auto& rule : config.rules) {
      if (!matches(rule, host, port, network)) continue;
      target = rule.target;
      route.rule = ruleName(rule.type);
      route.payload = rule.payload;
      // The first matching rule decides, so rules behind a "MATCH" are not reached.
      break;
    }
  }
  route.chains = chainOf(config, target, selections);
  // The kernel lists the proxy used first and the rule's target last.
  std::reverse(route.chains.begin(), route.chains.end());
  // Relies on chainOf returning at least the name it was given; front() on an empty chain is
  // undefined.
  const std::string& used = route.chains.front();
  route.rejected = used == "REJECT" || used == "REJECT-DROP";
  // Judged by the proxy used, not by the target: a group that currently leads to "DIRECT" is not
  // counted as proxy traffic.
  route.proxied = !route.rejected && used != "DIRECT" && used != "PASS" && used != "COMPATIBLE";
  return route;
}

TrafficSimulation::Tick TrafficSimulation::tick(const KernelConfig& config, const Selections& selections,
                                                std::chrono::system_clock::time_point now) {
  Tick result;
  // These hold the sums of one tick, so they start again from zero; the totals below keep growing.
  current_ = {};
  currentProxy_ = {};

  // Bytes on the open connections; expired ones close.
  for (auto& open : open_) {
    const std::int64_t up = random_.between(200, 4000);
    const std::int64_t down = random_.between(1000, 60000);
    open.upload += up;
    open.download += down;
    open.uploadSpeed = up;
    open.downloadSpeed = down;
    --open.ticksLeft;
    current_.up += up;
    current_.down += down;
    if (open.proxied) {
      currentProxy_.up += up;
      currentProxy_.down += down;
    }
  }
  // Runs after the loop so that a connection's last bytes are still counted. One opened with
  // ticksLeft 2 carries traffic in the next two ticks and goes at the end of the second.
  std::erase_if(open_, [](const Open& open) { return open.ticksLeft <= 0; });
  total_.up += current_.up;
  total_.down += current_.down;
  totalProxy_.up += currentProxy_.up;
  totalProxy_.down += currentProxy_.down;

  // Leaving here takes no draws and keeps opened_, so the rotation later goes on from the same
  // destination.
  if (open_.size() >= kMaxOpenConnections) return result;

  // One new connection.
  const Destination& destination = kDestinations[opened_ % kDestinations.size()];
  const Process& process = kProcesses[opened_ % kProcesses.size()];
  ++opened_;
  const Route route = routeOf(config, selections, destination.host, destination.port, destination.network);
  const bool findProcess = config.settings.value("find-process-mode", "always") != "off";
  const int sourcePort = random_.between(40000, 60999);
  // The remainder is 0 to 253, so the last part is 1 to 254 and avoids .0 and .255. A host gets
  // the same address on every run.
  const std::string destinationIp = "203.0.113." + std::to_string(1 + stableHash(destination.host) % 254);

  Json metadata = Json::object();
  metadata["uid"] = findProcess ? 1000 : 0;
  metadata["network"] = destination.network;
  metadata["sourceIP"] = "127.0.0.1";
  metadata["sourcePort"] = std::to_string(sourcePort);
  metadata["destinationIP"] = destinationIp;
  metadata["destinationPort"] = std::to_string(destination.port);
  metadata["host"] = destination.host;
  metadata["dnsMode"] = config.dnsMode;
  metadata["process"] = findProcess ? std::string(process.name) : std::string();
  metadata["processPath"] = findProcess ? std::string(process.path) : std::string();
  metadata["remoteDestination"] = destinationIp;
  metadata["sourceGeoIP"] = Json::array();
  metadata["destinationGeoIP"] = Json::array();
  metadata["destinationIPASN"] = "";
  metadata["sourceIPASN"] = "";
  metadata["specialRules"] = "";
  metadata["specialProxy"] = "";

  Json info = Json::object();
  info["id"] = hexId(random_);
  info["metadata"] = std::move(metadata);
  info["upload"] = 0;
  info["download"] = 0;
  info["start"] = isoTime(now);
  info["chains"] = route.chains;
  info["rule"] = route.rule;
  info["rulePayload"] = route.payload;
  // Must stay a copy made before the record is moved into open_ below.
  result.opened.push_back(info);

  const std::string protocol = destination.network == "udp" ? "[UDP] " : "[TCP] ";
  const std::string from = "127.0.0.1:" + std::to_string(sourcePort);
  const std::string to = std::string(destination.host) + ":" + std::to_string(destination.port);
  result.logs.push_back({"debug", "[DNS] " + std::string(destination.host) + " --> " + destinationIp});
  // A catch-all without a payload reads " match Match"; with one, the form is " match
  // DomainSuffix(example.com)". Outside rule mode nothing is added.
  std::string matched;
  if (!route.rule.empty()) {
    matched = " match " + route.rule + (route.payload.empty() ? "" : "(" + route.payload + ")");
  } else if (config.settings.value("mode", "rule") == "rule") {
    matched = " doesn't match any rule";
  }
  result.logs.push_back({"info", protocol + from + " --> " + to + matched + " using " + usingText(route)});

  // A rejected connection is still reported and logged, but it never joins open_ and so carries no
  // bytes.
  if (!route.rejected) {
    Open open;
    open.info = std::move(info);
    open.proxied = route.proxied;
    open.ticksLeft = random_.between(2, 8);
    open_.push_back(std::move(open));
  }
  return result;
}

Json TrafficSimulation::traffic(bool onlyProxy) const {
  const Counter& counter = onlyProxy ? currentProxy_ : current_;
  return Json{{"up", counter.up}, {"down", counter.down}};
}

Json TrafficSimulation::totalTraffic(bool onlyProxy) const {
  const Counter& counter = onlyProxy ? totalProxy_ : total_;
  return Json{{"up", counter.up}, {"down", counter.down}};
}

// The byte counts kept per open connection are untouched, so after a reset their sum can exceed
// the totals.
void TrafficSimulation::resetTraffic() {
  current_ = {};
  currentProxy_ = {};
  total_ = {};
  totalProxy_ = {};
}

void TrafficSimulation::clearCurrent() {
  current_ = {};
  currentProxy_ = {};
}

Json TrafficSimulation::record(const Open& open) const {
  Json info = open.info;
  // Replaces the zeros written at opening. The speeds appear only here, not in the record a tick
  // returns.
  info["upload"] = open.upload;
  info["download"] = open.download;
  info["uploadSpeed"] = open.uploadSpeed;
  info["downloadSpeed"] = open.downloadSpeed;
  return info;
}

Json TrafficSimulation::connections() const {
  Json list = Json::array();
  for (const auto& open : open_) list.push_back(record(open));
  Json reply = Json::object();
  // The totals include connections that have since closed, so they need not equal the sum of the
  // list.
  reply["downloadTotal"] = total_.down;
  reply["uploadTotal"] = total_.up;
  reply["connections"] = std::move(list);
  return reply;
}

bool TrafficSimulation::closeConnection(std::string_view id) {
  const auto before = open_.size();
  // at() and get_ref throw if "id" is missing or not a string, so a stored record must keep the
  // text id that tick gave it.
  std::erase_if(open_, [&](const Open& open) { return open.info.at("id").get_ref<const std::string&>() == id; });
  return open_.size() != before;
}

void TrafficSimulation::closeAll() { open_.clear(); }

}  // namespace lumvik
