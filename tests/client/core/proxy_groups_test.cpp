#include <gtest/gtest.h>

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "common/proxy_groups.h"

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

std::vector<QString> names(const Group& group) {
  std::vector<QString> out;
  for (const auto& proxy : group.all) out.push_back(proxy.name);
  return out;
}

std::vector<QString> groupNames(const std::vector<Group>& groups) {
  std::vector<QString> out;
  for (const auto& group : groups) out.push_back(group.name);
  return out;
}

ComputeGroupsState stateOf(const char* snapshot, ProxiesSortType sort = ProxiesSortType::none) {
  ComputeGroupsState state;
  state.proxiesData = ProxiesData::fromRaw(Json::parse(snapshot));
  state.sortType = sort;
  state.defaultTestUrl = q("http://default");
  return state;
}

const char* kSnapshot = R"({
  "GLOBAL": {"name":"GLOBAL","type":"Selector","all":["G","plain","missing","U","broken"],"now":"G"},
  "G": {"name":"G","type":"Selector","all":["b","ghost","B","a"],"now":"b","hidden":false},
  "U": {"name":"U","type":"URLTest","all":["a"],"now":"a","testUrl":"http://u"},
  "broken": {"type":"Selector","all":["a"]},
  "plain": {"name":"plain","type":"Shadowsocks"},
  "a": {"name":"a","type":"Shadowsocks"},
  "b": {"name":"b","type":"Vmess"},
  "B": {"name":"B","type":"Trojan"}
})";

TEST(ProxyGroups, BuildsTheGlobalMembersThatAreGroups) {
  const auto groups = computeGroups(stateOf(kSnapshot));
  // A plain proxy, a missing entry and an entry that does not read as a group give no group.
  EXPECT_EQ(groupNames(groups), (std::vector<QString>{q("G"), q("U")}));
  // A member without an entry is left out; the others keep the kernel's order.
  EXPECT_EQ(names(groups[0]), (std::vector<QString>{q("b"), q("B"), q("a")}));
  EXPECT_EQ(groups[1].testUrl, q("http://u"));
  EXPECT_EQ(groups[0].hidden, false);
}

TEST(ProxyGroups, EmptySnapshotGivesNoGroups) {
  ComputeGroupsState state;
  state.proxiesData.all = {q("G")};
  EXPECT_TRUE(computeGroups(state).empty());
}

TEST(ProxyGroups, SortsByName) {
  const auto groups = computeGroups(stateOf(kSnapshot, ProxiesSortType::name));
  EXPECT_EQ(names(groups[0]), (std::vector<QString>{q("B"), q("a"), q("b")}));
}

TEST(ProxyGroups, SortsByDelayUnderTheGroupsOwnUrl) {
  const char* snapshot = R"({
    "GLOBAL": {"type":"Selector","name":"GLOBAL","all":["D","O"]},
    "D": {"name":"D","type":"Selector","all":["p1","p2","p3","p4"]},
    "O": {"name":"O","type":"Selector","all":["p1","p2"],"testUrl":"http://own"},
    "p1": {"name":"p1","type":"Direct"}, "p2": {"name":"p2","type":"Direct"},
    "p3": {"name":"p3","type":"Direct"}, "p4": {"name":"p4","type":"Direct"}
  })";
  auto state = stateOf(snapshot, ProxiesSortType::delay);
  // In member order: 120, none, -1, 80 under the default URL; O has its own URL.
  state.delayMap[q("http://default")] = {{q("p1"), 120}, {q("p3"), -1}, {q("p4"), 80}};
  state.delayMap[q("http://own")] = {{q("p1"), 500}, {q("p2"), 20}};
  const auto groups = computeGroups(state);
  EXPECT_EQ(names(groups[0]), (std::vector<QString>{q("p4"), q("p1"), q("p2"), q("p3")}));
  EXPECT_EQ(names(groups[1]), (std::vector<QString>{q("p2"), q("p1")}));
}

TEST(ProxyGroups, RealSelectionFollowsTheChain) {
  auto group = [](const char* name, GroupType type, std::optional<QString> now, std::optional<QString> url,
                  std::vector<const char*> members) {
    Group g;
    g.name = q(name);
    g.type = type;
    g.now = std::move(now);
    g.testUrl = std::move(url);
    for (const char* m : members) g.all.push_back(Proxy{q(m), q("x"), std::nullopt});
    return g;
  };
  const std::vector<Group> groups{
      group("S", GroupType::Selector, q("U"), q("http://s"), {"U"}),
      group("U", GroupType::URLTest, q("x"), q("http://u"), {"x"}),
      group("E", GroupType::Selector, q("V"), q("http://e"), {"V"}),
      group("V", GroupType::URLTest, q(""), std::nullopt, {"y"}),
      // A cycle: A selects B, B selects A.
      group("A", GroupType::Selector, q("B"), std::nullopt, {"B"}),
      group("B", GroupType::Selector, q("A"), std::nullopt, {"A"}),
  };
  struct Case {
    const char* what;
    const char* name;
    SelectedProxyState expected;
  };
  const Case cases[] = {
      {"a plain proxy is itself", "x", {q("x"), true, std::nullopt}},
      {"an empty name stays empty", "", {q(""), false, std::nullopt}},
      {"selector -> url-test -> proxy, innermost URL", "S", {q("x"), true, q("http://u")}},
      {"a url-test group without selection is itself, outer URL", "E", {q("V"), true, q("http://e")}},
      {"a cycle ends", "A", {q("A"), true, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(computeRealSelectedProxyState(q(c.name), groups, {}), c.expected) << c.what;
  // The user's choice in a selector wins over its `now`.
  EXPECT_EQ(computeRealSelectedProxyState(q("E"), groups, {{q("E"), q("z")}}).proxyName, q("z"));
}

TEST(ProxyGroups, DelayStateUsesTheResolvedProxyAndTheDisplayedRule) {
  Group u;
  u.name = q("U");
  u.type = GroupType::URLTest;
  u.now = q("p");
  u.testUrl = q("http://u");
  const DelayMap delays{{q("http://u"), {{q("p"), 42}}}, {q("http://d"), {{q("p"), 7}}}};
  EXPECT_EQ(computeProxyDelayState(delays, {u}, q("U"), {}, q("http://d")), (DelayState{42, true}));
  EXPECT_EQ(computeProxyDelayState(delays, {u}, q("p"), {}, q("http://d")), (DelayState{7, true}));
  EXPECT_EQ(computeProxyDelayState(delays, {u}, q("none"), {}, q("http://d")), (DelayState{0, true}));
  const DisplayedDelay halve = [](std::optional<int> d, const QString&, const QString&) {
    return d ? std::optional<int>(*d / 2) : std::nullopt;
  };
  EXPECT_EQ(computeProxyDelayState(delays, {u}, q("U"), {}, q("http://d"), halve).delay, 21);
}

TEST(ProxyGroups, TaskRunsOnAWorker) {
  const auto groups = awaitTask(toGroupsTask(stateOf(kSnapshot, ProxiesSortType::name)));
  EXPECT_EQ(groupNames(groups), (std::vector<QString>{q("G"), q("U")}));
}

}  // namespace
