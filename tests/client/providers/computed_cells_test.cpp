/*
 * Exercises the cells that derive their values from settings, profiles, proxy groups and the view
 * size. A test writes source cells, then reads a derived cell for its value or uses a Changes
 * counter to see whether listeners were told. The counts matter as much as the values: a derived
 * cell that recomputes to an equal value must stay silent, or widgets and the core would react to
 * unrelated edits. Counters therefore have to be created after the starting state is set and
 * before the change under test. Group tests share a small nested group tree built by their
 * fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cells/cell.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"

namespace {

using ComputedCells = StateTest;

// Counts the changes a provider reports while the test runs.
template <class P>
class Changes {
 public:
  // Registering does not count as a change, so count stays 0 until the provider reports a new
  // value. The callback holds this, so the object must stay where it was constructed; a copy would
  // not receive the counts.
  explicit Changes(const P& provider) {
    scope_.listen(provider, [this](const auto&, const auto&) { ++count; });
  }
  int count = 0;

 private:
  cells::Scope scope_;
};

// Lets a test write Changes tray(provider) without spelling out the provider's type.
template <class P>
Changes(const P&) -> Changes<P>;

TEST_F(ComputedCells, SettingsChangesReachOnlyTheCellsTheyFeed) {
  struct Case {
    const char* what;
    std::function<void()> change;
    // Expected number of notifications from each derived cell after the one change.
    int config, needSetup, updateParams;
  };
  // All three columns matter. The mixed port reaches the update parameters while the socks port
  // does not, and a DNS edit with the override off changes the config without asking for a new
  // setup. The last row writes the value the cell already holds, so nothing may be reported.
  const std::vector<Case> cases{
      {"socks port", [] { patchKarvoConfigProvider().update([](KarvoConfig c) { c.socksPort = 7891; return c; }); }, 1, 0, 0},
      {"mixed port", [] { patchKarvoConfigProvider().update([](KarvoConfig c) { c.mixedPort = 7000; return c; }); }, 1, 0, 1},
      {"DNS with override off",
       [] { patchKarvoConfigProvider().update([](KarvoConfig c) { c.dns.enable = !c.dns.enable; return c; }); }, 1, 0, 0},
      {"append system DNS",
       [] { networkSettingProvider().updateState([](NetworkProps n) { n.appendSystemDns = true; return n; }); }, 1, 1, 0},
      {"route mode alone",
       [] { networkSettingProvider().updateState([](NetworkProps n) { n.routeMode = RouteMode::bypassPrivate; return n; }); },
       1, 0, 0},
      {"current profile", [] { currentProfileIdProvider().set(QStringLiteral("p")); }, 1, 1, 0},
      {"override DNS on", [] { overrideDnsProvider().set(true); }, 1, 1, 0},
      {"a field set to its own value", [] { overrideDnsProvider().set(false); }, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh setup, and the counters are built only after it, so the reset
    // itself is not counted.
    SetUp();
    Changes config(configStateProvider());
    Changes needSetup(needSetupProvider());
    Changes updateParams(updateParamsProvider());
    c.change();
    EXPECT_EQ(config.count, c.config) << c.what;
    EXPECT_EQ(needSetup.count, c.needSetup) << c.what;
    EXPECT_EQ(updateParams.count, c.updateParams) << c.what;
  }
}

TEST_F(ComputedCells, DnsEditsApplyTheProfileOnlyWhileTheyOverrideIt) {
  // Switched on before the counter exists, because turning the override on asks for a setup by
  // itself and would make the count 2.
  overrideDnsProvider().set(true);
  Changes needSetup(needSetupProvider());
  patchKarvoConfigProvider().update([](KarvoConfig c) {
    c.dns.ipv6 = !c.dns.ipv6;
    return c;
  });
  EXPECT_EQ(needSetup.count, 1);
  EXPECT_TRUE(cells::read(needSetupProvider()).c.has_value());
}

// Running is what the proxy's owner says, not a run time the update loop
// left behind: a start under way is not running, and the system proxy waits
// for it; the tray offers to stop it.
TEST_F(ComputedCells, RunningFollowsTheProxysState) {
  EXPECT_FALSE(cells::read(isStartProvider()));
  runTimeProvider().set(0);
  EXPECT_FALSE(cells::read(isStartProvider())) << "a run time alone is no running proxy";
  EXPECT_FALSE(cells::read(proxyStateProvider()).isStart);
  proxyRunStateProvider().set(ProxyRunState::starting);
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_FALSE(cells::read(proxyStateProvider()).isStart);
  EXPECT_TRUE(cells::read(trayStateProvider()).isStart);
  proxyRunStateProvider().set(ProxyRunState::running);
  EXPECT_TRUE(cells::read(isStartProvider()));
  EXPECT_TRUE(cells::read(proxyStateProvider()).isStart);
  // Stopping is not the mirror image of starting: the tray already reports started while the proxy
  // is starting, but no longer does once it is stopping. The other two cells are true only in the
  // running state.
  proxyRunStateProvider().set(ProxyRunState::stopping);
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_FALSE(cells::read(proxyStateProvider()).isStart);
  EXPECT_FALSE(cells::read(trayStateProvider()).isStart);
  runTimeProvider().set(std::nullopt);
}

// The system proxy gets one domain per entry, also from bypass entries stored
// with line breaks by a version whose fields took them.
TEST_F(ComputedCells, TheSystemProxyGetsOneBypassDomainPerLine) {
  networkSettingProvider().updateState([](NetworkProps props) {
    // The first entry splits into two domains and its trailing line break adds no empty one, so
    // with localhost the result has three entries in their stored order.
    props.bypassDomain = {QStringLiteral("*.example\n*.test\n"), QStringLiteral("localhost")};
    return props;
  });
  EXPECT_EQ(cells::read(proxyStateProvider()).bassDomain,
            (std::vector<QString>{QStringLiteral("*.example"), QStringLiteral("*.test"), QStringLiteral("localhost")}));
}

TEST_F(ComputedCells, ViewModeBandsNotifyOnlyAcrossTheirEdges) {
  struct Case {
    double width;
    ViewMode mode;
  };
  // The upper edges belong to the narrower band: 600 is still mobile and 840 still laptop. NaN,
  // which compares false with any bound, has to come out as desktop.
  const std::vector<Case> cases{{600, ViewMode::mobile}, {601, ViewMode::laptop}, {840, ViewMode::laptop},
                                {841, ViewMode::desktop}, {std::nan(""), ViewMode::desktop}};
  for (const auto& c : cases) {
    viewSizeProvider().set(QSizeF(c.width, 500));
    EXPECT_EQ(cells::read(viewModeProvider()), c.mode) << c.width;
  }
  // Going from 300 to 500 changes the width but stays within the mobile band, so only the width
  // cell reports. The step to 700 passes 600 and flips the mobile flag once.
  viewSizeProvider().set(QSizeF(300, 500));
  Changes width(viewWidthProvider());
  Changes mobile(isMobileViewProvider());
  viewSizeProvider().set(QSizeF(500, 500));
  EXPECT_EQ(width.count, 1);
  EXPECT_EQ(mobile.count, 0);
  viewSizeProvider().set(QSizeF(700, 500));
  EXPECT_EQ(mobile.count, 1);
}

// Provides five groups: GLOBAL holds A; A is a selector over B and hk-1 that currently uses B; B
// is a url-test over P and Q that uses P and has its own test URL; Hidden is flagged hidden, and
// Unflagged has no flag at all. Tests address groups by position, with A at index 1 and B at index
// 2, so new groups belong at the end.
class GroupCells : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    auto hidden = group(QStringLiteral("Hidden"), GroupType::Selector, {QStringLiteral("h1")});
    hidden.hidden = true;
    auto unflagged = group(QStringLiteral("Unflagged"), GroupType::Selector, {QStringLiteral("u1")});
    // An absent flag is a different state from false. In rule mode such a group is left out just
    // like a hidden one.
    unflagged.hidden.reset();
    globalState().appState.groups = {
        group(QStringLiteral("GLOBAL"), GroupType::Selector, {QStringLiteral("A")}),
        group(QStringLiteral("A"), GroupType::Selector, {QStringLiteral("B"), QStringLiteral("hk-1")}, QStringLiteral("B")),
        group(QStringLiteral("B"), GroupType::URLTest, {QStringLiteral("P"), QStringLiteral("Q")}, QStringLiteral("P"),
              QStringLiteral("http://b.test")),
        hidden,
        unflagged,
    };
    // Marks the entry for B inside A as a url-test, matching the group of that name, so the tests
    // have a member that is itself a group.
    globalState().appState.groups[1].all.edit()[0].type = QStringLiteral("URLTest");
  }
  static std::vector<QString> names(const GroupsState& state) {
    std::vector<QString> result;
    for (const auto& g : state.value) result.push_back(g.name);
    return result;
  }
  static void setMode(Mode mode) {
    patchKarvoConfigProvider().update([mode](KarvoConfig c) {
      c.mode = mode;
      return c;
    });
  }
};

TEST_F(GroupCells, TheModeDecidesWhichGroupsShow) {
  // Rule mode leaves out GLOBAL and the groups not explicitly marked visible. Global mode shows
  // all five in stored order, hidden or not, and direct mode shows none, in the tray as well.
  setMode(Mode::rule);
  EXPECT_EQ(names(cells::read(currentGroupsStateProvider())), (std::vector<QString>{"A", "B"}));
  setMode(Mode::global);
  EXPECT_EQ(names(cells::read(currentGroupsStateProvider())), (std::vector<QString>{"GLOBAL", "A", "B", "Hidden", "Unflagged"}));
  setMode(Mode::direct);
  EXPECT_TRUE(cells::read(currentGroupsStateProvider()).value.empty());
  EXPECT_TRUE(cells::read(trayStateProvider()).groups.empty());
}

TEST_F(GroupCells, AKernelSelectionChangeAloneDisturbsNoGroupList) {
  Changes groups(currentGroupsStateProvider());
  Changes tray(trayStateProvider());
  auto list = globalState().appState.groups;
  // B moves from P to Q. The group lists ignore this, and the new choice is found through the
  // selected-name cell instead, so cards can update without the lists being rebuilt.
  list[2].now = QStringLiteral("Q");
  groupsProvider().set(list);
  EXPECT_EQ(groups.count, 0);
  EXPECT_EQ(tray.count, 0);
  EXPECT_EQ(cells::read(getSelectedProxyNameProvider()(QStringLiteral("B"))), QStringLiteral("Q"));
}

// The page's cells hold the proxies once: members without a selection stay the
// kernel's own, only a group with a selecting member is copied (emptied), and
// a search that keeps a whole group keeps its members shared.
TEST_F(GroupCells, TheShownGroupsShareTheKernelsMembers) {
  setMode(Mode::global);
  // The name must exist, since the search result is dereferenced unchecked. The group is returned
  // by value, and the sharesWith checks below rely on such a copy still sharing its member list.
  const auto byName = [](const std::vector<Group>& groups, const QString& name) {
    return *std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == name; });
  };
  Changes changes(currentGroupsStateProvider());
  auto list = globalState().appState.groups;
  list[1].all.edit()[0].now = QStringLiteral("P");  // A's member B (URLTest) runs on P
  groupsProvider().set(list);
  // The shown copy carries an empty string in place of the nested choice. Going from no selection
  // to P turns nullopt into an empty string, which is one change; going from P to Q gives an empty
  // string both times, which is none.
  EXPECT_EQ(changes.count, 1);
  list[1].all.edit()[0].now = QStringLiteral("Q");
  groupsProvider().set(list);
  EXPECT_EQ(changes.count, 1) << "a nested group's new choice alone changed the shown groups";

  const auto& kernel = globalState().appState.groups;
  const auto shown = cells::read(currentGroupsStateProvider()).value;
  EXPECT_TRUE(byName(shown, QStringLiteral("B")).all.sharesWith(byName(kernel, QStringLiteral("B")).all));
  const auto a = byName(shown, QStringLiteral("A"));
  EXPECT_EQ(a.all[0].now, QString()) << "a nested group's choice shows";
  // A plain proxy keeps nullopt, so an empty string still tells that a member has a selection of
  // its own.
  EXPECT_EQ(a.all[1].now, std::nullopt);
  // Guards against emptying the choice in a shared list: the copy has to be detached first, or the
  // stored groups would lose Q.
  EXPECT_EQ(byName(kernel, QStringLiteral("A")).all[0].now, QStringLiteral("Q")) << "emptying reached the kernel's groups";

  const auto listed = cells::read(proxiesListStateProvider()).groups;
  EXPECT_TRUE(byName(listed, QStringLiteral("B")).all.sharesWith(byName(kernel, QStringLiteral("B")).all));
  // "1" keeps all of Hidden (h1) and one of A's two members.
  const auto filtered = cells::read(filterGroupsStateProvider()(QStringLiteral("1"))).value;
  EXPECT_TRUE(byName(filtered, QStringLiteral("Hidden")).all.sharesWith(byName(kernel, QStringLiteral("Hidden")).all));
  EXPECT_EQ(byName(filtered, QStringLiteral("A")).all.size(), 1U);
  EXPECT_EQ(byName(kernel, QStringLiteral("A")).all.size(), 2U);
}

TEST_F(GroupCells, TheSearchMatchesProxyNamesIgnoringCase) {
  // HK matches only hk-1, so A remains with that one member. The query b below matches A's member
  // B, while group B goes because neither P nor Q contains the letter.
  const auto filtered = cells::read(filterGroupsStateProvider()(QStringLiteral("HK")));
  EXPECT_EQ(names(filtered), (std::vector<QString>{"A"}));
  EXPECT_EQ(filtered.value[0].all.size(), 1U);
  EXPECT_TRUE(cells::read(filterGroupsStateProvider()(QStringLiteral("b"))).value.size() == 1U)
      << "a group whose only match is its own name is dropped";
  EXPECT_EQ(cells::read(filterGroupsStateProvider()(QString())), cells::read(currentGroupsStateProvider()));
}

TEST_F(GroupCells, ColumnsFollowWidthAndLayout) {
  struct Case {
    double width;
    int loose, standard, tight;
  };
  // Loose has one column fewer than standard and tight one more. Narrow widths stop at 1, 2 and 3,
  // so even a width of 0 yields a usable column count.
  for (const auto& c : std::vector<Case>{{1000, 3, 4, 5}, {300, 1, 2, 3}, {0, 1, 2, 3}}) {
    EXPECT_EQ(ComputedCellsExt::proxiesColumns(c.width, ProxiesLayout::loose), c.loose) << c.width;
    EXPECT_EQ(ComputedCellsExt::proxiesColumns(c.width, ProxiesLayout::standard), c.standard) << c.width;
    EXPECT_EQ(ComputedCellsExt::proxiesColumns(c.width, ProxiesLayout::tight), c.tight) << c.width;
  }
  // The side bar is taken off first: 1200 - 200 leaves 1000, which gives the 4 columns of the
  // standard layout in the table above.
  viewSizeProvider().set(QSizeF(1200, 800));
  sideWidthProvider().set(200);
  EXPECT_EQ(cells::read(getProxiesColumnsProvider()), 4);
}

// A selector A whose choice is the url-test group B with its own test URL, B
// using P: A's card shows P's delay under B's URL and describes A by P.
TEST_F(GroupCells, NestedGroupsShowTheDelayAndNameOfTheProxyReached) {
  // P gets two results under different URLs so the test can tell which one is used. Following A to
  // B to P picks up B's URL on the way and yields 42; 99 would mean the default URL was used.
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("P"), QStringLiteral("http://b.test"), 42});
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("P"), AppSettingProps::defaultTestUrl(), 99});
  EXPECT_EQ(cells::read(getDelayProvider()({.proxyName = QStringLiteral("A")})), 42);
  Proxy a;
  a.name = QStringLiteral("A");
  a.type = QStringLiteral("Selector");
  EXPECT_EQ(cells::read(getProxyDescProvider()(a)), QStringLiteral("Selector(P)"));
  Proxy orphan = a;
  // A name that matches no group has no choice to follow, so the description is the bare type
  // without parentheses.
  orphan.name = QStringLiteral("nowhere");
  EXPECT_EQ(cells::read(getProxyDescProvider()(orphan)), QStringLiteral("Selector"));
}

TEST_F(GroupCells, ADelayResultRecomputesOnlyTheCardsOfItsEntry) {
  const auto p = getDelayProvider()({.proxyName = QStringLiteral("P")});
  const auto q = getDelayProvider()({.proxyName = QStringLiteral("Q")});
  Changes forP(p);
  Changes forQ(q);
  // Results are kept per proxy name and test URL. Both members ask for the default URL, so only
  // the name separates them, and storing one for P must leave Q's listeners alone.
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("P"), AppSettingProps::defaultTestUrl(), 10});
  EXPECT_EQ(forQ.count, 0);
  EXPECT_EQ(forP.count, 1);
  EXPECT_EQ(cells::read(p), 10);
}

TEST_F(GroupCells, AnEmptyTestUrlCountsAsNone) {
  const auto none = getDelayProvider()({.proxyName = QStringLiteral("hk-1")});
  // Null and empty are different arguments and make two separate members, yet both resolve to the
  // default test URL and so find the same result of 77.
  const auto empty = getDelayProvider()({.proxyName = QStringLiteral("hk-1"), .testUrl = QString()});
  EXPECT_FALSE(none == empty);
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("hk-1"), AppSettingProps::defaultTestUrl(), 77});
  EXPECT_EQ(cells::read(none), 77);
  EXPECT_EQ(cells::read(empty), 77);
  EXPECT_EQ(cells::read(getRealTestUrlProvider()(QString())), AppSettingProps::defaultTestUrl());
  EXPECT_EQ(none.toString(), QStringLiteral("getDelayProvider(proxyName: hk-1, testUrl: null)"));
}

TEST_F(ComputedCells, WithoutAProfileSelectionsAreEmpty) {
  EXPECT_FALSE(cells::read(currentProfileProvider()).has_value());
  EXPECT_TRUE(cells::read(selectedMapProvider()).empty());
  EXPECT_TRUE(cells::read(unfoldSetProvider()).empty());
  EXPECT_FALSE(cells::read(proxiesTabStateProvider()).currentGroupName.has_value());
}

TEST_F(ComputedCells, TheCurrentProfileChangesOnlyWithItsOwnEntry) {
  Profile a, b;
  a.id = QStringLiteral("a");
  b.id = QStringLiteral("b");
  profilesProvider().set({a, b});
  currentProfileIdProvider().set(QStringLiteral("a"));
  Changes current(currentProfileProvider());
  // The whole list is stored again, but the entry for a is equal to the one before, so the current
  // profile does not report. Editing a itself does, once.
  b.url = QStringLiteral("https://x.test");
  profilesProvider().set({a, b});
  EXPECT_EQ(current.count, 0);
  a.selectedMap[QStringLiteral("G")] = QStringLiteral("P");
  profilesProvider().set({a, b});
  EXPECT_EQ(current.count, 1);
  EXPECT_EQ(cells::read(getProxyNameProvider()(QStringLiteral("G"))), QStringLiteral("P"));
}

TEST_F(ComputedCells, NavigationFollowsTheWidthAndThePage) {
  viewSizeProvider().set(QSizeF(600, 500));
  EXPECT_EQ(cells::read(navigationStateProvider()).viewMode, ViewMode::mobile);
  EXPECT_EQ(cells::read(currentNavigationItemsStateProvider()).value.size(), 3U);
  viewSizeProvider().set(QSizeF(601, 500));
  EXPECT_EQ(cells::read(currentNavigationItemsStateProvider()).value.size(), 3U);
  currentPageLabelProvider().set(PageLabel::plans);
  EXPECT_EQ(cells::read(navigationStateProvider()).currentIndex, 1);
  // plans gives index 1 and logs gives 0, so the index stays inside the list of three items.
  currentPageLabelProvider().set(PageLabel::logs);
  EXPECT_EQ(cells::read(navigationStateProvider()).currentIndex, 0);
  EXPECT_TRUE(cells::read(moreToolsSelectorStateProvider()).navigationItems.empty());

  Changes nav(navigationItemsStateProvider());
  appSettingProvider().updateState([](AppSettingProps a) {
    a.autoRun = !a.autoRun;
    return a;
  });
  EXPECT_EQ(nav.count, 0) << "the same items again are no change";
}

TEST_F(ComputedCells, ProfileColumnsChangeOnlyWithTheirCount) {
  struct Case {
    double width;
    int columns;
  };
  // The same rule as on the profiles page: one column per 280, at least one. 839 falls one short
  // of 840 and stays at 2, as do the widths 600 and 700 used below.
  for (const auto& c : std::vector<Case>{{279, 1}, {560, 2}, {839, 2}, {0, 1}}) {
    viewSizeProvider().set(QSizeF(c.width, 500));
    EXPECT_EQ(cells::read(profilesSelectorStateProvider()).columns, c.columns) << c.width;
  }
  viewSizeProvider().set(QSizeF(600, 500));
  Changes selector(profilesSelectorStateProvider());
  viewSizeProvider().set(QSizeF(700, 500));
  EXPECT_EQ(selector.count, 0);
  EXPECT_EQ(cells::read(overlayTopOffsetProvider()), 96);
}

TEST_F(ComputedCells, TheTrayFollowsOnlyWhatItShows) {
  Changes tray(trayStateProvider());
  networkSettingProvider().updateState([](NetworkProps n) {
    n.bypassDomain.push_back(QStringLiteral("*.test"));
    return n;
  });
  EXPECT_EQ(tray.count, 0);
  // A tray field changes here, unlike the bypass domain above, which the tray state does not
  // carry; the count therefore moves from 0 to 1.
  networkSettingProvider().updateState([](NetworkProps n) {
    n.systemProxy = false;
    return n;
  });
  EXPECT_EQ(tray.count, 1);
  proxyRunStateProvider().set(ProxyRunState::running);
  patchKarvoConfigProvider().update([](KarvoConfig c) {
    c.tun.enable = true;
    return c;
  });
  const auto state = cells::read(trayStateProvider());
  EXPECT_TRUE(state.tunEnable) << "the setting, before the kernel confirms TUN";
  EXPECT_TRUE(state.isStart);
  EXPECT_FALSE(state.systemProxy);
}

TEST_F(ComputedCells, ADashboardWithNetworkDetectionDrivesTheIpCheck) {
  // The widget list is set before the counter is built, so the single change counted below comes
  // from checkIpNumProvider alone.
  appSettingProvider().updateState([](AppSettingProps a) {
    a.dashboardWidgets = {DashboardWidget::networkDetection};
    return a;
  });
  EXPECT_TRUE(cells::read(checkIpProvider()).b);
  Changes check(checkIpProvider());
  checkIpNumProvider().add();
  EXPECT_EQ(check.count, 1);
}

TEST_F(ComputedCells, AHotKeyWithoutBindingGivesAnEmptyOne) {
  // With nothing stored, the cell still returns a value that names the requested action, so
  // callers need no missing case. Once a binding is stored, it is returned unchanged.
  const auto binding = cells::read(getHotKeyActionProvider()(HotAction::mode));
  EXPECT_EQ(binding.action, HotAction::mode);
  EXPECT_FALSE(binding.key.has_value());
  EXPECT_TRUE(binding.modifiers.empty());
  EXPECT_EQ(getHotKeyActionProvider()(HotAction::mode).toString(),
            QStringLiteral("getHotKeyActionProvider(HotAction.mode)"));
  HotKeyAction stored{HotAction::mode, 4, {KeyboardModifier::control}};
  hotKeyActionsProvider().set({stored});
  EXPECT_EQ(cells::read(getHotKeyActionProvider()(HotAction::mode)), stored);
}

TEST_F(ComputedCells, SetupStateFollowsTheProfilesInputs) {
  Profile p;
  p.id = QStringLiteral("p");
  // The profile's own rules come first, followed by the shared rules whose ids it has not
  // disabled. Here that gives own and then on, while off is dropped; the order is checked because
  // it is part of the result.
  p.overwrite.standardOverwrite.addedRules = {Rule{QStringLiteral("own"), QStringLiteral("DOMAIN,a,DIRECT")}};
  p.overwrite.standardOverwrite.disabledRuleIds = {QStringLiteral("off")};
  profilesProvider().set({p});
  rulesProvider().set({Rule{QStringLiteral("off"), QStringLiteral("x")}, Rule{QStringLiteral("on"), QStringLiteral("y")}});
  const auto state = cells::read(setupStateProvider()(QStringLiteral("p")));
  ASSERT_EQ(state.addedRules.size(), 2U);
  EXPECT_EQ(state.addedRules[0].id, QStringLiteral("own"));
  EXPECT_EQ(state.addedRules[1].id, QStringLiteral("on"));
  // An id that matches no profile still yields a state, with the standard overwrite type.
  EXPECT_EQ(cells::read(setupStateProvider()(QString())).overwriteType, OverwriteType::standard);
}

}  // namespace
