/*
 * Checks how proxy groups resolve to a member, which choices a group accepts, and the JSON
 * snapshot of it all. The fixture first searches for names by their simulated delay, then builds a
 * config whose groups hold one dead, one slow and one fast proxy. The tests pass that config
 * together with a Selections map, which holds the chosen member by group name. currentOf, chainOf,
 * delayOf and proxiesSnapshot read the map, choose changes it, and selectionsFrom builds it from
 * JSON.
 */
#include "proxies.h"

#include "simulation.h"
#include "yaml_json.h"

#include <gtest/gtest.h>

namespace lumvik {
namespace {

// Proxy names whose simulated tests fail or answer, found rather than assumed.
std::vector<std::string> namesWhere(bool answers, std::size_t count) {
  // Tries node-0, node-1 and so on until enough names match. The loop has no upper bound, so it
  // relies on simulatedDelay both answering and failing for some of these names.
  std::vector<std::string> names;
  for (int i = 0; names.size() < count; ++i) {
    const std::string name = "node-" + std::to_string(i);
    if (simulatedDelay(name).has_value() == answers) names.push_back(name);
  }
  return names;
}

std::string proxyList(const std::vector<std::string>& names) {
  std::string yaml = "proxies:\n";
  for (const auto& name : names) yaml += "  - {name: " + name + ", type: ss, server: s, port: 1}\n";
  return yaml;
}

class ProxiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three answering names are taken so that the slowest and the fastest can differ. If all three
    // had the same delay, max_element and min_element would both return the first one, and the
    // tests could not tell slow_ from fast_.
    const auto alive = namesWhere(true, 3);
    const auto dead = namesWhere(false, 1);
    slow_ = *std::max_element(alive.begin(), alive.end(),
                              [](const auto& a, const auto& b) { return *simulatedDelay(a) < *simulatedDelay(b); });
    fast_ = *std::min_element(alive.begin(), alive.end(),
                              [](const auto& a, const auto& b) { return *simulatedDelay(a) < *simulatedDelay(b); });
    dead_ = dead[0];
    // The order matters. The first member is dead, the first that answers is the slow one, and the
    // fastest comes last, so picking by position, by first answer and by speed each give a
    // different name.
    const std::string all = "[" + dead_ + ", " + slow_ + ", " + fast_ + "]";
    // Pick holds slow_ directly but neither fast_ nor dead_, which gives the tests a real proxy
    // that is not its member. Auto and Fall are members too, so chains can run through nested
    // groups.
    config_ = buildConfig(parseYaml(proxyList({dead_, slow_, fast_}) + "proxy-groups:\n"
                                    "  - {name: Pick, type: select, proxies: [Auto, Fall, " + slow_ + "]}\n"
                                    "  - {name: Auto, type: url-test, proxies: " + all + ", url: 'http://u.example/t'}\n"
                                    "  - {name: Fall, type: fallback, proxies: " + all + "}\n"
                                    "  - {name: Balance, type: load-balance, proxies: " + all + "}\n"
                                    "  - {name: Chain, type: relay, proxies: [" + slow_ + ", " + fast_ + "]}\n"),
                          std::nullopt);
  }

  KernelConfig config_;
  std::string fast_, slow_, dead_;
};

TEST_F(ProxiesTest, CurrentMemberFollowsTheGroupKind) {
  const Selections none;
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Pick"), none), "Auto") << "selector without a choice: first member";
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Auto"), none), fast_) << "url-test: the fastest member";
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Fall"), none), slow_) << "fallback: the first that answers";
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Balance"), none), "") << "load-balance has no single member";

  // The same groups again, now with stored choices. A choice overrides the measured result of a
  // url-test group, so Auto gives slow_ although fast_ is quicker.
  const Selections fixed{{"Auto", slow_}, {"Pick", "Fall"}};
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Auto"), fixed), slow_) << "a fixed url-test member";
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Pick"), fixed), "Fall");
  const Selections stale{{"Pick", "gone"}};
  EXPECT_EQ(currentOf(config_, *config_.findGroup("Pick"), stale), "Auto") << "a choice that is no member";
}

TEST_F(ProxiesTest, ChainsAndDelaysFollowNestedGroups) {
  const Selections selections{{"Pick", "Auto"}};
  // A chain runs from the asked name inwards to the proxy at the end, here Pick, Auto, fast_. A
  // plain proxy is a chain of itself alone.
  EXPECT_EQ(chainOf(config_, "Pick", selections), (std::vector<std::string>{"Pick", "Auto", fast_}));
  EXPECT_EQ(chainOf(config_, fast_, selections), std::vector<std::string>{fast_});
  // A group's delay is that of the member it resolves to, so Pick takes the delay of fast_ through
  // Auto.
  EXPECT_EQ(delayOf(config_, "Pick", selections), simulatedDelay(fast_));
  EXPECT_EQ(delayOf(config_, "Chain", selections), *simulatedDelay(slow_) + *simulatedDelay(fast_)) << "relay adds up";
  // A proxy that fails and a name that does not exist both give no delay, not zero.
  EXPECT_EQ(delayOf(config_, dead_, selections), std::nullopt);
  EXPECT_EQ(delayOf(config_, "nobody", selections), std::nullopt);
}

TEST_F(ProxiesTest, ChoosingChecksGroupKindAndMembership) {
  struct Case {
    std::string group;
    std::string proxy;
    bool accepted;
    const char* fault;
  };
  const Case cases[] = {
      {"Pick", slow_, true, "a member of a selector"},
      {"Pick", dead_, false, "a proxy that is no member"},
      {"Pick", "", false, "a selector cleared"},
      {"Auto", slow_, true, "fixing a url-test member"},
      {"Auto", "", true, "clearing a url-test member"},
      {"Balance", slow_, false, "choosing in a load-balance group"},
      {"Chain", slow_, false, "choosing in a relay group"},
      {"Nowhere", slow_, false, "an unknown group"},
      {slow_, fast_, false, "a proxy used as a group"},
      {"GLOBAL", "Pick", true, "a group chosen in GLOBAL"},
      {"GLOBAL", "GLOBAL", false, "GLOBAL chosen inside itself"},
  };
  for (const auto& c : cases) {
    // Fresh selections for each case, because choose writes accepted choices into the map and they
    // would leak into the next case.
    Selections selections;
    const std::string message = choose(config_, selections, c.group, c.proxy);
    // An empty message means the choice was accepted; other text is the reason for refusing it.
    EXPECT_EQ(message.empty(), c.accepted) << c.fault << ": " << message;
  }
  // The table shows that clearing is accepted. This part starts with a fixed member and shows that
  // the entry is erased, not stored as an empty name.
  Selections selections{{"Auto", slow_}};
  ASSERT_EQ(choose(config_, selections, "Auto", ""), "");
  EXPECT_FALSE(selections.count("Auto")) << "clearing must remove the fixed member";
}

TEST_F(ProxiesTest, SelectedMapKeepsOnlyValidChoices) {
  // One good entry among four bad ones: a name that is no member, a group kind that takes no
  // choice, a value that is not a text, and a group that does not exist. Bad entries are skipped
  // without spoiling the good one.
  const Json map = {{"Pick", slow_}, {"Auto", "nobody"}, {"Balance", slow_}, {"Fall", 5}, {"Gone", slow_}};
  EXPECT_EQ(selectionsFrom(config_, map), (Selections{{"Pick", slow_}}));
}

TEST_F(ProxiesTest, SnapshotHasTheShapeTheClientReads) {
  const Json snapshot = proxiesSnapshot(config_, Selections{{"Pick", slow_}});
  // The "GLOBAL" entry orders the groups and lists itself last.
  const Json& globalAll = snapshot.at("GLOBAL").at("all");
  EXPECT_EQ(globalAll.front(), "DIRECT");
  EXPECT_EQ(globalAll.back(), "GLOBAL");
  std::vector<std::string> groupsInOrder;
  for (const auto& name : globalAll) {
    // Every name listed under GLOBAL needs an entry of its own in the snapshot, as at() throws for
    // a missing one. Filtering by type leaves out plain proxies and built-in entries, so the
    // groups' config order can be compared.
    const auto type = snapshot.at(name.get<std::string>()).at("type").get<std::string>();
    if (type == "Selector" || type == "URLTest" || type == "Fallback" || type == "LoadBalance" || type == "Relay") {
      groupsInOrder.push_back(name.get<std::string>());
    }
  }
  EXPECT_EQ(groupsInOrder, (std::vector<std::string>{"Pick", "Auto", "Fall", "Balance", "Chain", "GLOBAL"}));

  const Json& pick = snapshot.at("Pick");
  EXPECT_EQ(pick.at("name"), "Pick");
  EXPECT_EQ(pick.at("type"), "Selector");
  EXPECT_EQ(pick.at("all"), Json::array({"Auto", "Fall", slow_}));
  EXPECT_EQ(pick.at("now"), slow_);
  EXPECT_EQ(pick.at("hidden"), false) << "a group without the flag disappears in rule mode";
  EXPECT_EQ(pick.at("icon"), "");
  // Optional keys are left out, not sent empty: Pick has no url in the config and so no testUrl,
  // and Balance has no current member and so no "now".
  EXPECT_FALSE(pick.contains("testUrl"));
  EXPECT_EQ(snapshot.at("Auto").at("type"), "URLTest");
  EXPECT_EQ(snapshot.at("Auto").at("testUrl"), "http://u.example/t");
  EXPECT_FALSE(snapshot.at("Balance").contains("now"));
  EXPECT_EQ(snapshot.at(fast_).at("type"), "Shadowsocks");
  EXPECT_EQ(snapshot.at("REJECT").at("type"), "Reject");
}

}  // namespace
}  // namespace lumvik
