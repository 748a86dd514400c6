/*
 * Drives the provider cells and checks two results of a change: the record it leaves in
 * globalState().config or .appState, and how often the listeners run. Listeners are registered
 * through a cells::Scope and hold for as long as that scope lives. Some tests write their starting
 * lists straight into globalState(), past the cells, so the cells must work from what the record
 * holds at that moment. Throttled and delayed effects show once the fixture's manual clock_ is
 * advanced; no test waits in real time.
 */
#include <gtest/gtest.h>

#include "cells/cell.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "controller/startup.h"

namespace {

using namespace std::chrono_literals;

using StateCells = StateTest;

TEST_F(StateCells, AChangeIsWrittenToGlobalStateBeforeWatchersAreTold) {
  cells::Scope scope;
  bool seenInState = false;
  // The callback ignores its arguments and reads the global record instead. A cell that told its
  // listeners first and stored afterwards would leave seenInState false.
  scope.listen(overrideDnsProvider(), [&](bool, bool) { seenInState = globalState().config.overrideDns; });
  overrideDnsProvider().set(true);
  EXPECT_TRUE(seenInState);

  int runTimeInState = 0;
  scope.listen(runTimeProvider(), [&](const auto&, const auto&) {
    // An empty runTime would show as -1, which differs from both the starting 0 and the expected
    // 1500.
    runTimeInState = static_cast<int>(globalState().appState.runTime.value_or(-1));
  });
  runTimeProvider().set(1500);
  EXPECT_EQ(runTimeInState, 1500);
}

TEST_F(StateCells, AnUnwatchedCellStillWritesThroughAndANewWatcherSeesIt) {
  {
    // The inner scope ends before the set below, which releases its watcher; the count of 0
    // confirms that nobody is left to trigger the write.
    cells::Scope scope;
    scope.watch(sortNumProvider(), [](int) {});
  }
  EXPECT_EQ(sortNumProvider().watcherCount(), 0U);
  sortNumProvider().set(7);
  EXPECT_EQ(globalState().appState.sortNum, 7);
  cells::Scope scope;
  int seen = -1;
  // watch() calls back at once with the current value, whereas listen() waits for a change. As
  // seen starts at -1, the 7 can come only from that first call.
  scope.watch(sortNumProvider(), [&](int v) { seen = v; });
  EXPECT_EQ(seen, 7);
}

TEST_F(StateCells, AnEqualValueWritesNothingAndTellsNobody) {
  cells::Scope scope;
  int calls = 0;
  scope.listen(appSettingProvider(), [&](const auto&, const auto&) { ++calls; });
  scope.listen(initProvider(), [&](bool, bool) { ++calls; });
  // Returning the argument untouched yields an equal copy, so the comparison is by value: running
  // an update is not in itself a change.
  appSettingProvider().updateState([](AppSettingProps a) { return a; });
  // The reset state already holds false here, so this set is no change either.
  initProvider().set(false);
  EXPECT_EQ(calls, 0);
}

TEST_F(StateCells, HistoriesKeepTheirNewestEntries) {
  // Entries 0 to 1000 are 1001 lines for a history of 1000, so the oldest, "0", drops out and "1"
  // moves to index 0.
  for (int i = 0; i < 1001; ++i) logsProvider().addLog(Log::app(QString::number(i)));
  EXPECT_EQ(globalState().appState.logs.size(), 1000U);
  EXPECT_EQ(globalState().appState.logs[0].payload, QStringLiteral("1"));

  // This list is built for 500 entries, so the 501st addition pushes one out. The requests are all
  // equal, so only the size can be checked.
  requestsProvider().set(FixedList<TrackerInfo>(500));
  for (int i = 0; i < 501; ++i) requestsProvider().addRequest(TrackerInfo{});
  EXPECT_EQ(globalState().appState.requests.size(), 500U);

  // The samples carry up values 0 to 30. With room for 30, the sample with 0 goes and the one with
  // 1 becomes the first.
  for (int i = 0; i < 31; ++i) trafficsProvider().addTraffic(Traffic{double(i), 0});
  EXPECT_EQ(globalState().appState.traffics.size(), 30U);
  EXPECT_EQ(globalState().appState.traffics[0].up, 1);
}

TEST_F(StateCells, KernelLogLinesLoseTheSecretsOfTheirUrls) {
  // User info, query and fragment are cut from the URL, while scheme, host, path and the words
  // around it stay, so the line remains useful for finding a fault.
  logsProvider().addLog(Log::app(QStringLiteral("fetch https://user:pw@sub.example.com/api?token=abc#x failed")));
  EXPECT_EQ(globalState().appState.logs[0].payload, QStringLiteral("fetch https://sub.example.com/api failed"));
}

// addAppLog() stores a line at once but delays the notification. "one" and "two" are both in the
// record while calls is still 0, then share a single call when the throttle time has passed.
// "three" starts a new wait and brings the second call.
TEST_F(StateCells, TheClientsOwnLinesReachWatchersWithinTheThrottle) {
  cells::Scope scope;
  int calls = 0;
  scope.listen(logsProvider(), [&](const auto&, const auto&) { ++calls; });
  logsProvider().addAppLog(Log::app(QStringLiteral("one")));
  logsProvider().addAppLog(Log::app(QStringLiteral("two")));
  EXPECT_EQ(globalState().appState.logs.size(), 2U);
  EXPECT_EQ(calls, 0);
  clock_.advance(Logs::kAppLogThrottle);
  EXPECT_EQ(calls, 1);
  logsProvider().addAppLog(Log::app(QStringLiteral("three")));
  clock_.advance(Logs::kAppLogThrottle);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(globalState().appState.logs.size(), 3U);
}

TEST_F(StateCells, TrafficClearAlwaysTellsWatchers) {
  cells::Scope scope;
  int calls = 0;
  scope.listen(trafficsProvider(), [&](const auto&, const auto&) { ++calls; });
  // Nothing was added since the reset, so this clears the starting list and still notifies, unlike
  // set() with an equal value.
  trafficsProvider().clear();
  EXPECT_EQ(calls, 1);
}

TEST_F(StateCells, DelaysAreRecordedOncePerValue) {
  cells::Scope scope;
  int calls = 0;
  scope.listen(delayDataSourceProvider(), [&](const auto&, const auto&) { ++calls; });
  const Delay first{QStringLiteral("a"), QStringLiteral("u1"), 120};
  delayDataSourceProvider().setDelay(first);
  delayDataSourceProvider().setDelay(first);
  EXPECT_EQ(calls, 1);
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("a"), QStringLiteral("u2"), std::nullopt});
  EXPECT_EQ(calls, 1) << "an absent value for a new URL equals the absent entry";
  // -1 is a stored result like any other number, unlike std::nullopt, so it counts as a change.
  delayDataSourceProvider().setDelay(Delay{QStringLiteral("b"), QStringLiteral("u2"), -1});
  EXPECT_EQ(calls, 2);
  // The map is keyed by test URL first and by proxy name second, the reverse of the order in which
  // a Delay lists them.
  const auto& map = globalState().appState.delayMap;
  EXPECT_EQ(map.at(QStringLiteral("u1")).at(QStringLiteral("a")), 120);
  EXPECT_EQ(map.at(QStringLiteral("u2")).at(QStringLiteral("b")), -1);
}

TEST_F(StateCells, ABatchOfDelaysIsOneChangeAndOnlyARealOne) {
  const QString u1 = QStringLiteral("u1"), u2 = QStringLiteral("u2");
  const auto d = [](const char* name, const QString& url, std::optional<int> value) {
    return Delay{QString::fromLatin1(name), url, value};
  };
  // The calls field is the running total after the step, not the step's own count, and each step
  // starts from what the one before stored. For example, b goes from 80 to 81 and lifts the total
  // from 1 to 2, withdrawing a lifts it to 3, and the empty batch leaves it there. Reordering the
  // steps changes the expected totals.
  struct Step {
    std::vector<Delay> batch;
    int calls;
    const char* what;
  } steps[] = {
      {{d("a", u1, 120), d("b", u1, 80), d("c", u2, 5)}, 1, "three new results, one change"},
      {{d("a", u1, 120), d("c", u2, 5)}, 1, "the same values again"},
      {{d("x", u1, std::nullopt), d("y", u2, std::nullopt)}, 1, "no value for proxies without one"},
      {{d("b", u1, 80), d("b", u1, 81)}, 2, "a later result in the batch wins"},
      {{d("a", u1, std::nullopt)}, 3, "a value withdrawn"},
      {{}, 3, "an empty batch"},
  };
  // A batch given to keep and one given away store alike.
  for (const bool givenAway : {false, true}) {
    // Empties the map before the listener is registered, so the second pass starts like the first
    // and this reset is not counted.
    delayDataSourceProvider().set({});
    cells::Scope scope;
    int calls = 0;
    scope.listen(delayDataSourceProvider(), [&](const auto&, const auto&) { ++calls; });
    for (const auto& step : steps) {
      if (givenAway) {
        // Moves from a copy, so that the step table keeps its own batch.
        auto batch = step.batch;
        delayDataSourceProvider().setDelays(std::move(batch));
      } else {
        delayDataSourceProvider().setDelays(step.batch);
      }
      EXPECT_EQ(calls, step.calls) << step.what << (givenAway ? " (given away)" : "");
    }
    const auto& map = globalState().appState.delayMap;
    EXPECT_EQ(map.at(u1).at(QStringLiteral("b")), 81);
    // at() needs the key to be present, so a withdrawn value stays in the map as an entry holding
    // std::nullopt. The proxies x and y never had a value and get no entry at all.
    EXPECT_EQ(map.at(u1).at(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(map.at(u2).at(QStringLiteral("c")), 5);
    EXPECT_FALSE(map.at(u1).contains(QStringLiteral("x")));
    EXPECT_FALSE(map.at(u2).contains(QStringLiteral("y")));
    // A single result and a batch agree on what a change is.
    delayDataSourceProvider().setDelay(d("b", u1, 81));
    EXPECT_EQ(calls, 3);
  }
}

TEST_F(StateCells, AProviderIsReplacedOnlyWhenListedEvenWithNobodyWatching) {
  ExternalProvider a;
  a.name = QStringLiteral("a");
  a.count = 1;
  // Written past the cell with no watcher registered: setProvider() must look up names in this
  // list, not in a copy it took earlier.
  globalState().appState.providers = {a};
  auto unknown = a;
  unknown.name = QStringLiteral("x");
  // Providers are matched by name. "x" is not listed, so it is not appended, and std::nullopt in
  // the next call is ignored; below, "a" is found and its entry replaced.
  providersProvider().setProvider(unknown);
  providersProvider().setProvider(std::nullopt);
  EXPECT_EQ(globalState().appState.providers, std::vector<ExternalProvider>{a});
  auto updated = a;
  updated.count = 9;
  providersProvider().setProvider(updated);
  EXPECT_EQ(globalState().appState.providers, std::vector<ExternalProvider>{updated});
}

// Hiding waits until a second has passed since start(). A stop at 200 ms leaves 800 ms, so loading
// still shows after 799 ms more and ends with the last one. In the final case the hide due at 1000
// ms is dropped by the start at 500 ms, so loading still shows at 2500 ms.
TEST_F(StateCells, LoadingShowsAtLeastASecond) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::chrono::milliseconds, char>> steps;  // wait, then (s)tart/s(t)op/(-) nothing
    std::vector<bool> shownAfterEach;
  };
  const std::vector<Case> cases{
      {"stop after 200 ms keeps 800 ms more", {{0ms, 's'}, {200ms, 't'}, {799ms, '-'}, {1ms, '-'}}, {true, true, true, false}},
      {"stop after 1.5 s hides at once", {{0ms, 's'}, {1500ms, 't'}}, {true, false}},
      {"stop without start hides at once", {{0ms, 't'}}, {false}},
      {"a new start wins over the first showing",
       {{0ms, 's'}, {200ms, 't'}, {300ms, 's'}, {2000ms, '-'}},
       {true, true, true, true}},
  };
  for (const auto& c : cases) {
    // Resets the state between cases within one test. clock_ is not reset and runs on, so the
    // waits count from the start of each case.
    SetUp();
    loadingProvider().set(false);
    std::vector<bool> shown;
    for (const auto& [wait, action] : c.steps) {
      // Time moves before the action, so a hide that falls due during the wait happens before the
      // next start or stop.
      clock_.advance(wait);
      if (action == 's') loadingProvider().start();
      if (action == 't') loadingProvider().stop();
      shown.push_back(globalState().appState.loading);
    }
    EXPECT_EQ(shown, c.shownAfterEach) << c.what;
    // Lets a hide still pending run out here, so that it cannot fire during the next case.
    loadingProvider().stop();
    clock_.advance(2s);
  }
}

TEST_F(StateCells, CountersGiveTheirFormerValue) {
  // add() works like a post-increment: it returns 0 while the record already holds 1.
  EXPECT_EQ(checkIpNumProvider().add(), 0);
  EXPECT_EQ(globalState().appState.checkIpNum, 1);
  EXPECT_EQ(sortNumProvider().add(), 0);
  EXPECT_EQ(sortNumProvider().add(), 1);
}

// Two overlapping holders: the first release must not unblock the second.
TEST_F(StateCells, TheBackBlockCountsItsHolders) {
  auto& cell = backBlockProvider();
  cell.block();
  cell.block();
  cell.unblock();
  EXPECT_TRUE(globalState().appState.backBlock);
  cell.unblock();
  EXPECT_FALSE(globalState().appState.backBlock);
  // With the count at 0 this release must be ignored. If it went to -1, the next block() would
  // only bring it back to 0 and the block would not show.
  cell.unblock();
  cell.block();
  EXPECT_TRUE(globalState().appState.backBlock) << "a stray release does not go below zero";
}

TEST_F(StateCells, KeyedCellsReadDefaultsAndDropEmptyEntries) {
  EXPECT_EQ(queryProvider(QueryTag::proxies).value(), QString());
  EXPECT_TRUE(selectedItemsProvider(QStringLiteral("rules")).value().empty());
  // The addresses are compared, not the values: one key must give one cell object, or a change
  // made through one reference could miss the watchers of another.
  EXPECT_EQ(&selectedItemProvider(QStringLiteral("k")), &selectedItemProvider(QStringLiteral("k")));
  EXPECT_EQ(queryProvider(QueryTag::proxies).name(), QStringLiteral("queryProvider(QueryTag.proxies)"));

  selectedItemProvider(QStringLiteral("k")).set(QStringLiteral("v"));
  EXPECT_EQ(globalState().appState.selectedItemMap.at(QStringLiteral("k")), QStringLiteral("v"));
  EXPECT_EQ(selectedItemProvider(QStringLiteral("other")).value(), QString());
  // Storing the default erases the key instead of keeping an empty entry. Reading stays the same,
  // as a missing key gives an empty QString too.
  selectedItemProvider(QStringLiteral("k")).set(QString());
  EXPECT_EQ(globalState().appState.selectedItemMap.count(QStringLiteral("k")), 0U);

  selectedItemsProvider(QStringLiteral("s")).set({QStringLiteral("a")});
  selectedItemsProvider(QStringLiteral("s")).set({});
  EXPECT_EQ(globalState().appState.selectedItemsMap.count(QStringLiteral("s")), 0U);
}

Profile profile(const QString& id, std::optional<QString> label) {
  Profile p;
  p.id = id;
  p.label = std::move(label);
  return p;
}

// A label held by another profile gets the first free number, so "Home" beside "Home" and
// "Home(1)" becomes "Home(2)". The profile's own entry, found by id, does not count as a clash. A
// profile without a label is compared by its id: when another is labelled "2", profile 2 is stored
// as "2(1)"; otherwise it stays without one.
TEST_F(StateCells, ProfileLabelsStayUnique) {
  struct Case {
    const char* what;
    std::vector<Profile> before;
    Profile added;
    std::optional<QString> stored;
  };
  const auto home = QStringLiteral("Home");
  const std::vector<Case> cases{
      {"a second label gets (1)", {profile("1", home)}, profile("2", home), QStringLiteral("Home(1)")},
      {"a third gets (2)", {profile("1", home), profile("2", QStringLiteral("Home(1)"))}, profile("3", home),
       QStringLiteral("Home(2)")},
      {"saving again keeps its own label", {profile("1", home)}, profile("1", home), home},
      {"no label stays without one", {profile("1", home)}, profile("2", std::nullopt), std::nullopt},
      {"no label, but another bears the id", {profile("1", QStringLiteral("2"))}, profile("2", std::nullopt),
       QStringLiteral("2(1)")},
  };
  for (const auto& c : cases) {
    globalState().config.profiles = c.before;
    profilesProvider().setProfile(c.added);
    const auto stored = ProfilesExt::getProfile(globalState().config.profiles, c.added.id);
    // ASSERT leaves the test here, because the next line dereferences stored.
    ASSERT_TRUE(stored) << c.what;
    EXPECT_EQ(stored->label, c.stored) << c.what;
  }
}

TEST_F(StateCells, ListOperationsStoreNewListsAndNotify) {
  // The two profiles sharing id 1 are put in place before the listener exists, so they are not
  // counted as a call.
  globalState().config.profiles = {profile("1", std::nullopt), profile("1", std::nullopt), profile("2", std::nullopt)};
  cells::Scope scope;
  int calls = 0;
  scope.listen(profilesProvider(), [&](const auto&, const auto&) { ++calls; });
  profilesProvider().updateProfile(QStringLiteral("none"), [](Profile p) {
    p.url = QStringLiteral("x");
    return p;
  });
  EXPECT_EQ(calls, 1) << "an unknown id still notifies";
  profilesProvider().deleteProfileById(QStringLiteral("1"));
  EXPECT_EQ(globalState().config.profiles.size(), 1U) << "every profile with the id goes";

  Script a{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1")};
  Script b{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("2")};
  scriptsProvider().setScript(a);
  scriptsProvider().setScript(b);
  // The second setScript() finds the id and replaces the entry in its place, so the order stays a,
  // b.
  a.content = QStringLiteral("changed");
  scriptsProvider().setScript(a);
  EXPECT_EQ(globalState().config.scripts, (std::vector<Script>{a, b}));
  // The lookup goes by label, not by id: "B" is found and "b" is not.
  EXPECT_TRUE(scriptsProvider().isExits(QStringLiteral("B")));
  EXPECT_FALSE(scriptsProvider().isExits(QStringLiteral("b")));
  globalState().config.scripts = {a, a, b};
  scriptsProvider().del(QStringLiteral("a"));
  EXPECT_EQ(globalState().config.scripts, (std::vector<Script>{a, b})) << "only the first with the id goes";
}

TEST_F(StateCells, PatchUpdateThatGivesNothingChangesNothing) {
  cells::Scope scope;
  int calls = 0;
  scope.listen(patchKarvoConfigProvider(), [&](const auto&, const auto&) { ++calls; });
  // std::nullopt tells updateState() to keep the current config, so there is no write and no call;
  // the second update returns a changed copy and gets both.
  patchKarvoConfigProvider().updateState([](const KarvoConfig&) -> std::optional<KarvoConfig> { return std::nullopt; });
  EXPECT_EQ(calls, 0);
  patchKarvoConfigProvider().updateState([](KarvoConfig c) -> std::optional<KarvoConfig> {
    c.mixedPort = 1234;
    return c;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(globalState().config.patchKarvoConfig.mixedPort, 1234);
}

// Clearing data replaces the settings through the cells: watchers hear of it
// and a later change of one cell cannot bring an old record back.
TEST_F(StateCells, ResettingTheSettingsReachesEveryWatcher) {
  themeSettingProvider().updateState([](ThemeProps t) {
    t.pureBlack = true;
    return t;
  });
  profilesProvider().setProfile(profile("1", QStringLiteral("p")));
  currentProfileIdProvider().set(QStringLiteral("1"));
  cells::Scope scope;
  std::vector<QString> told;
  scope.listen(themeSettingProvider(), [&](const auto&, const auto&) { told.push_back(QStringLiteral("theme")); });
  scope.listen(currentProfileIdProvider(), [&](const auto&, const auto&) { told.push_back(QStringLiteral("id")); });
  scope.listen(rulesProvider(), [&](const auto&, const auto&) { told.push_back(QStringLiteral("rules")); });
  resetAppSettings();
  EXPECT_EQ(globalState().config, Config::freshInstall());
  // Theme and profile id were moved away from a fresh install, so at least two calls are due. The
  // bound leaves room for the rules listener to be told as well.
  EXPECT_TRUE(told.size() >= 2U);
  overrideDnsProvider().set(true);
  // Comparing the whole Config, not just overrideDns, would reveal an old theme or profile written
  // back along with the new value.
  auto expected = Config::freshInstall();
  expected.overrideDns = true;
  EXPECT_EQ(globalState().config, expected);
}

}  // namespace
