#pragma once

// What the stand-in kernel makes up instead of real network work: delay tests that give
// the same result for the same proxy name on every run, and a stream of connections with
// traffic while the listener runs.

#include "config_model.h"
#include "proxies.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik {

// FNV-1a: a stable hash, the same on every platform and run.
[[nodiscard]] std::uint64_t stableHash(std::string_view text);

// A proxy's simulated delay in milliseconds, or nothing when its tests fail. About one
// proxy in six fails; the others answer between 40 and 399 ms. "DIRECT" always answers,
// "REJECT" never.
[[nodiscard]] std::optional<int> simulatedDelay(std::string_view proxyName);

// A small deterministic generator (SplitMix64), so a run can be repeated.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number in [low, high].
  int between(int low, int high);

 private:
  std::uint64_t state_;
};

// ISO-8601 in UTC with microseconds: "2024-05-01T10:00:00.123456Z".
[[nodiscard]] std::string isoTime(std::chrono::system_clock::time_point time);

// Where a connection goes: the proxies from the one used to the rule's target, and the rule.
struct Route {
  std::vector<std::string> chains;
  std::string rule;     // "DomainSuffix", "Match", ... ; empty outside rule mode or without a match
  std::string payload;
  bool rejected = false;
  bool proxied = false;  // counted as proxy traffic
};

[[nodiscard]] Route routeOf(const KernelConfig& config, const Selections& selections, std::string_view host,
                            int port, std::string_view network);

struct LogLine {
  std::string level;
  std::string payload;
};

class TrafficSimulation {
 public:
  explicit TrafficSimulation(std::uint64_t seed = 0x6c756d76696bULL) : random_(seed) {}

  struct Tick {
    std::vector<Json> opened;  // connection records of the new connections
    std::vector<LogLine> logs;
  };
  // One second of traffic: maybe a new connection, bytes on the open ones, expired ones closed.
  Tick tick(const KernelConfig& config, const Selections& selections, std::chrono::system_clock::time_point now);

  // {"up", "down"}: the bytes of the last tick, or of every tick since the last reset.
  [[nodiscard]] Json traffic(bool onlyProxy) const;
  [[nodiscard]] Json totalTraffic(bool onlyProxy) const;
  void resetTraffic();

  // {"downloadTotal", "uploadTotal", "connections": [...]}
  [[nodiscard]] Json connections() const;
  bool closeConnection(std::string_view id);
  void closeAll();
  // Stops the traffic of the last tick; open connections are kept by the caller's choice.
  void clearCurrent();

 private:
  struct Open {
    Json info;
    bool proxied = false;
    int ticksLeft = 0;
    std::int64_t upload = 0;
    std::int64_t download = 0;
    std::int64_t uploadSpeed = 0;
    std::int64_t downloadSpeed = 0;
  };
  struct Counter {
    std::int64_t up = 0;
    std::int64_t down = 0;
  };

  [[nodiscard]] Json record(const Open& open) const;

  Random random_;
  std::vector<Open> open_;
  std::uint64_t opened_ = 0;
  Counter current_, currentProxy_, total_, totalProxy_;
};

inline constexpr std::size_t kMaxOpenConnections = 12;

}  // namespace lumvik
