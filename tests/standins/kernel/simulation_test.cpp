#include "simulation.h"

#include "yaml_json.h"

#include <gtest/gtest.h>

namespace lumvik {
namespace {

TEST(SimulatedDelay, IsTheSameForTheSameNameOnEveryRun) {
  // Fixed values: a change of the hash would change every test run's delays.
  EXPECT_EQ(simulatedDelay("HK 01"), 255);
  EXPECT_EQ(simulatedDelay("JP 01"), std::nullopt);
  EXPECT_EQ(simulatedDelay("DIRECT"), 12);
  EXPECT_EQ(simulatedDelay("REJECT"), std::nullopt);

  // Samples 600 names to check the spread. Between 51 and 149 must fail, and each answer must lie
  // from 40 to 399. DIRECT, with its fixed 12, lies outside that range and is checked apart.
  int failing = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string name = "proxy " + std::to_string(i);
    const auto delay = simulatedDelay(name);
    EXPECT_EQ(delay, simulatedDelay(name));
    if (!delay) {
      ++failing;
      continue;
    }
    EXPECT_GE(*delay, 40);
    EXPECT_LT(*delay, 400);
  }
  EXPECT_GT(failing, 50) << "some proxies must fail";
  EXPECT_LT(failing, 150) << "most proxies must answer";
}

TEST(IsoTime, WritesUtcWithMicroseconds) {
  // The count is 1714557600 whole seconds plus 123456 microseconds, and those six digits must
  // appear unrounded after the decimal point.
  const auto time = std::chrono::system_clock::time_point(std::chrono::microseconds(1714557600123456));
  EXPECT_EQ(isoTime(time), "2024-05-01T10:00:00.123456Z");
}

class RouteTest : public ::testing::Test {
 protected:
  // Builds the same small config for the given mode. There is no MATCH rule at the end, so a host
  // that fits no rule shows the fallback: DIRECT with an empty rule name.
  KernelConfig config(const std::string& mode) {
    return buildConfig(parseYaml("mode: " + mode + R"(
proxies: [{name: a, type: ss, server: s, port: 1}]
proxy-groups: [{name: P, type: select, proxies: [a, DIRECT]}]
rules:
  - DOMAIN-SUFFIX,example.org,P
  - DOMAIN-KEYWORD,cdn,DIRECT
  - DOMAIN,bad.example.com,REJECT
  - NETWORK,udp,P
)"),
                       std::nullopt);
  }
};

TEST_F(RouteTest, FollowsRulesAndMode) {
  struct Case {
    std::string mode;
    std::string host;
    std::string network;
    std::vector<std::string> chains;
    std::string rule;
    bool rejected;
    bool proxied;
  };
  const Case cases[] = {
      {"rule", "api.example.org", "tcp", {"a", "P"}, "DomainSuffix", false, true},
      {"rule", "example.org", "tcp", {"a", "P"}, "DomainSuffix", false, true},
      {"rule", "notexample.org", "tcp", {"DIRECT"}, "", false, false},
      {"rule", "cdn.example.net", "tcp", {"DIRECT"}, "DomainKeyword", false, false},
      {"rule", "bad.example.com", "tcp", {"REJECT"}, "Domain", true, false},
      {"rule", "time.example.com", "udp", {"a", "P"}, "Network", false, true},
      {"global", "cdn.example.net", "tcp", {"DIRECT", "GLOBAL"}, "", false, false},
      {"direct", "api.example.org", "tcp", {"DIRECT"}, "", false, false},
  };
  // Chains start at the proxy that carries the traffic and end at the outermost group, the reverse
  // of chainOf. So api.example.org matches the suffix rule for P, P resolves to its first member,
  // and the result is a, P. The suffix must begin at a dot or be the whole host, which is why
  // notexample.org goes direct. Global and direct mode skip the rules, so their rule name is
  // empty.
  for (const auto& c : cases) {
    const Route route = routeOf(config(c.mode), {}, c.host, 443, c.network);
    EXPECT_EQ(route.chains, c.chains) << c.mode << " " << c.host;
    EXPECT_EQ(route.rule, c.rule) << c.mode << " " << c.host;
    EXPECT_EQ(route.rejected, c.rejected) << c.mode << " " << c.host;
    EXPECT_EQ(route.proxied, c.proxied) << c.mode << " " << c.host;
  }
  // With a choice stored for GLOBAL, the route passes through two groups before it reaches the
  // proxy.
  EXPECT_EQ(routeOf(config("global"), {{"GLOBAL", "P"}}, "x.example", 443, "tcp").chains,
            (std::vector<std::string>{"a", "P", "GLOBAL"}));
}

TEST(TrafficSimulation, CountsTrafficAndKeepsConnections) {
  const KernelConfig config = buildConfig(parseYaml(R"(
proxies: [{name: a, type: ss, server: s, port: 1}]
rules:
  - DOMAIN-SUFFIX,example.org,a
  - MATCH,DIRECT
)"),
                                          std::nullopt);
  // One object for the whole test, since totals and open connections build up in it over the
  // ticks.
  TrafficSimulation traffic;
  const auto now = std::chrono::system_clock::now();
  std::int64_t up = 0;
  std::int64_t down = 0;
  std::int64_t proxyDown = 0;
  std::size_t opened = 0;
  for (int i = 0; i < 20; ++i) {
    const auto tick = traffic.tick(config, {}, now);
    opened += tick.opened.size();
    for (const auto& info : tick.opened) {
      for (const char* key : {"id", "start", "metadata", "chains", "rule", "rulePayload"}) {
        EXPECT_TRUE(info.contains(key)) << key;
      }
      EXPECT_TRUE(info["metadata"]["sourcePort"].is_string()) << "ports travel as texts";
    }
    // traffic gives the amounts of the latest tick, so it is read once after each one. The
    // argument true limits the count to proxied traffic, false takes in everything.
    up += traffic.traffic(false)["up"].get<std::int64_t>();
    down += traffic.traffic(false)["down"].get<std::int64_t>();
    proxyDown += traffic.traffic(true)["down"].get<std::int64_t>();
  }
  EXPECT_GT(opened, 0u);
  EXPECT_EQ(traffic.totalTraffic(false)["up"], up);
  EXPECT_EQ(traffic.totalTraffic(false)["down"], down);
  EXPECT_EQ(traffic.totalTraffic(true)["down"], proxyDown);
  EXPECT_GT(proxyDown, 0);
  EXPECT_LT(proxyDown, down) << "direct traffic must not count as proxy traffic";

  const Json connections = traffic.connections();
  // Stops the test when nothing is open, because the first element is read below.
  ASSERT_FALSE(connections["connections"].empty());
  EXPECT_LE(connections["connections"].size(), kMaxOpenConnections);
  const std::string id = connections["connections"][0]["id"];
  EXPECT_TRUE(traffic.closeConnection(id));
  // The second close of the same id must report false, as the connection has already gone.
  EXPECT_FALSE(traffic.closeConnection(id));

  // Resetting clears the totals and closeAll empties the connection list; the two are separate
  // calls.
  traffic.resetTraffic();
  EXPECT_EQ(traffic.totalTraffic(false), (Json{{"up", 0}, {"down", 0}}));
  traffic.closeAll();
  EXPECT_TRUE(traffic.connections()["connections"].empty());
}

}  // namespace
}  // namespace lumvik
