/*
 * Checks how a kernel proxy snapshot becomes the client's proxy groups, and how a group's
 * selection and delay are then worked out. The snapshot tests go from JSON text through `stateOf`
 * to `computeGroups`, and compare plain name lists, so both membership and order are tested. The
 * selection and delay tests skip the snapshot and build `Group` values by hand, which lets them
 * set up cycles and missing fields directly. Every test builds its own state; the constant
 * snapshot text is all they share.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "common/proxy_groups.h"

namespace {

QString proxyGroupsTestQ(const char* text) { return QString::fromUtf8(text); }

// Keeps the order of `all`, so comparing the result also checks the sorting.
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

// Sets a default test URL that differs from every URL in the snapshots, so a result shows which of
// the two was used. The delay map is left for the test to fill.
ComputeGroupsState stateOf(const char* snapshot, ProxiesSortType sort = ProxiesSortType::none) {
  ComputeGroupsState state;
  state.proxiesData = ProxiesData::fromRaw(Json::parse(snapshot));
  state.sortType = sort;
  state.defaultTestUrl = proxyGroupsTestQ("http://default");
  return state;
}

// `missing` and `ghost` are listed as members but have no entry, and `broken` has an entry without
// a `name`. `b` and `B` differ only in case, which the sorting test relies on. Several tests
// expect exact results from this text, so a change here reaches all of them.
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
  EXPECT_EQ(groupNames(groups), (std::vector<QString>{proxyGroupsTestQ("G"), proxyGroupsTestQ("U")}));
  // A member without an entry is left out; the others keep the kernel's order.
  EXPECT_EQ(names(groups[0]), (std::vector<QString>{proxyGroupsTestQ("b"), proxyGroupsTestQ("B"), proxyGroupsTestQ("a")}));
  EXPECT_EQ(groups[1].testUrl, proxyGroupsTestQ("http://u"));
  EXPECT_EQ(groups[0].hidden, false);
}

TEST(ProxyGroups, EmptySnapshotGivesNoGroups) {
  ComputeGroupsState state;
  // `G` is listed here but no entry for it is added, so the name alone must not produce a group.
  state.proxiesData.all = {proxyGroupsTestQ("G")};
  EXPECT_TRUE(computeGroups(state).empty());
}

TEST(ProxyGroups, SortsByName) {
  const auto groups = computeGroups(stateOf(kSnapshot, ProxiesSortType::name));
  // The order is case-sensitive: `B` sorts before `a` because upper-case letters have lower code
  // values. The kernel's order was b, B, a.
  EXPECT_EQ(names(groups[0]), (std::vector<QString>{proxyGroupsTestQ("B"), proxyGroupsTestQ("a"), proxyGroupsTestQ("b")}));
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
  state.delayMap[proxyGroupsTestQ("http://default")] = {{proxyGroupsTestQ("p1"), 120}, {proxyGroupsTestQ("p3"), -1}, {proxyGroupsTestQ("p4"), 80}};
  state.delayMap[proxyGroupsTestQ("http://own")] = {{proxyGroupsTestQ("p1"), 500}, {proxyGroupsTestQ("p2"), 20}};
  const auto groups = computeGroups(state);
  // Measured delays come first in ascending order (80, 120), then the member without a
  // measurement, and the one at -1 last.
  EXPECT_EQ(names(groups[0]), (std::vector<QString>{proxyGroupsTestQ("p4"), proxyGroupsTestQ("p1"), proxyGroupsTestQ("p2"), proxyGroupsTestQ("p3")}));
  // Under its own URL p2 (20) beats p1 (500). The default URL would give p1 first, since p2 has no
  // delay there.
  EXPECT_EQ(names(groups[1]), (std::vector<QString>{proxyGroupsTestQ("p2"), proxyGroupsTestQ("p1")}));
}

TEST(ProxyGroups, RealSelectionFollowsTheChain) {
  auto group = [](const char* name, GroupType type, std::optional<QString> now, std::optional<QString> url,
                  std::vector<const char*> members) {
    Group g;
    g.name = proxyGroupsTestQ(name);
    g.type = type;
    g.now = std::move(now);
    g.testUrl = std::move(url);
    for (const char* m : members) g.all.push_back(Proxy{proxyGroupsTestQ(m), proxyGroupsTestQ("x"), std::nullopt});
    return g;
  };
  // S leads to U and then to x, so U's URL replaces S's. V has no URL of its own, so the one from
  // E is kept.
  const std::vector<Group> groups{
      group("S", GroupType::Selector, proxyGroupsTestQ("U"), proxyGroupsTestQ("http://s"), {"U"}),
      group("U", GroupType::URLTest, proxyGroupsTestQ("x"), proxyGroupsTestQ("http://u"), {"x"}),
      group("E", GroupType::Selector, proxyGroupsTestQ("V"), proxyGroupsTestQ("http://e"), {"V"}),
      group("V", GroupType::URLTest, proxyGroupsTestQ(""), std::nullopt, {"y"}),
      // A cycle: A selects B, B selects A.
      group("A", GroupType::Selector, proxyGroupsTestQ("B"), std::nullopt, {"B"}),
      group("B", GroupType::Selector, proxyGroupsTestQ("A"), std::nullopt, {"A"}),
  };
  struct Case {
    const char* what;
    const char* name;
    SelectedProxyState expected;
  };
  const Case cases[] = {
      {"a plain proxy is itself", "x", {proxyGroupsTestQ("x"), true, std::nullopt}},
      {"an empty name stays empty", "", {proxyGroupsTestQ(""), false, std::nullopt}},
      {"selector -> url-test -> proxy, innermost URL", "S", {proxyGroupsTestQ("x"), true, proxyGroupsTestQ("http://u")}},
      {"a url-test group without selection is itself, outer URL", "E", {proxyGroupsTestQ("V"), true, proxyGroupsTestQ("http://e")}},
      {"a cycle ends", "A", {proxyGroupsTestQ("A"), true, std::nullopt}},
  };
  // The empty last argument means no user choices, so each group's `now` decides the path.
  for (const auto& c : cases) EXPECT_EQ(computeRealSelectedProxyState(proxyGroupsTestQ(c.name), groups, {}), c.expected) << c.what;
  // The user's choice in a selector wins over its `now`.
  EXPECT_EQ(computeRealSelectedProxyState(proxyGroupsTestQ("E"), groups, {{proxyGroupsTestQ("E"), proxyGroupsTestQ("z")}}).proxyName, proxyGroupsTestQ("z"));
}

TEST(ProxyGroups, DelayStateUsesTheResolvedProxyAndTheDisplayedRule) {
  Group u;
  u.name = proxyGroupsTestQ("U");
  u.type = GroupType::URLTest;
  u.now = proxyGroupsTestQ("p");
  u.testUrl = proxyGroupsTestQ("http://u");
  // The same proxy has a different delay under each URL, so the number returned tells which URL
  // was looked up.
  const DelayMap delays{{proxyGroupsTestQ("http://u"), {{proxyGroupsTestQ("p"), 42}}}, {proxyGroupsTestQ("http://d"), {{proxyGroupsTestQ("p"), 7}}}};
  // U resolves to p and brings its own URL, giving 42. Asked for directly, p falls back to the URL
  // passed in and gives 7; a name without any delay gives 0.
  EXPECT_EQ(computeProxyDelayState(delays, {u}, proxyGroupsTestQ("U"), {}, proxyGroupsTestQ("http://d")), (DelayState{42, true}));
  EXPECT_EQ(computeProxyDelayState(delays, {u}, proxyGroupsTestQ("p"), {}, proxyGroupsTestQ("http://d")), (DelayState{7, true}));
  EXPECT_EQ(computeProxyDelayState(delays, {u}, proxyGroupsTestQ("none"), {}, proxyGroupsTestQ("http://d")), (DelayState{0, true}));
  // The rule may be handed no delay at all, so it checks before dereferencing. For U it turns 42
  // into 21.
  const DisplayedDelay halve = [](std::optional<int> d, const QString&, const QString&) {
    return d ? std::optional<int>(*d / 2) : std::nullopt;
  };
  EXPECT_EQ(computeProxyDelayState(delays, {u}, proxyGroupsTestQ("U"), {}, proxyGroupsTestQ("http://d"), halve).delay, 21);
}

TEST(ProxyGroups, TaskRunsOnAWorker) {
  // The awaited task must yield the same groups, in the same order, as the direct call does.
  const auto groups = awaitTask(toGroupsTask(stateOf(kSnapshot, ProxiesSortType::name)));
  EXPECT_EQ(groupNames(groups), (std::vector<QString>{proxyGroupsTestQ("G"), proxyGroupsTestQ("U")}));
}

}  // namespace
