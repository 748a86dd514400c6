/*
 * Checks when two state objects count as equal, since a difference is what marks a change, and
 * when a difference in settings calls for a new set-up. The set-up test derives two states from
 * one base and compares them. The other tests copy a state, alter one part and compare it with the
 * original, or look at text forms and width limits. Some parts compare by content and others by
 * identity, and both kinds are covered.
 */
#include <gtest/gtest.h>

#include "models/app_bar_state.h"
#include "models/app_state.h"
#include "models/common_message.h"
#include "models/view_models.h"

namespace {

// Leaves the override kind and the DNS switch at their defaults, standard and off, which the rows
// below rely on.
SetupState baseState() {
  SetupState s;
  s.profileId = QStringLiteral("1");
  s.profileLastUpdateDate = 1000;
  s.addedRules = {Rule{QStringLiteral("a"), QStringLiteral("DOMAIN,a,DIRECT")}};
  s.scriptContent = QStringLiteral("function main(c) { return c; }");
  return s;
}

TEST(SetupState, NeedSetupCases) {
  // previousChange is applied to both states and sets the common ground. change is applied to the
  // current state alone and makes the difference under test.
  struct Case {
    std::function<void(SetupState&)> change;
    std::function<void(SetupState&)> previousChange;
    bool expected;
    const char* fault;
  };
  const auto none = [](SetupState&) {};
  const Case cases[] = {
      {none, none, false, "unchanged settings need no set-up"},
      {[](SetupState& s) { s.profileId = QStringLiteral("2"); }, none, true, "another profile"},
      {[](SetupState& s) { s.profileLastUpdateDate.reset(); }, none, true, "absent and present update differ"},
      {[](SetupState& s) { s.profileLastUpdateDate = 1001; }, none, true, "a newer profile file"},
      // The override kind changes what the kernel gets: it fires on its own.
      {[](SetupState& s) { s.overwriteType = OverwriteType::script; }, none, true, "standard to script"},
      {[](SetupState& s) { s.scriptContent = QStringLiteral("other"); }, none, false,
       "script content does not matter under standard"},
      {[](SetupState& s) { s.scriptContent = QStringLiteral("other"); },
       [](SetupState& s) { s.overwriteType = OverwriteType::script; }, true, "script content under script"},
      {[](SetupState& s) {
         // Both states are already on script through the second function, so the cleared rules are
         // the one difference.
         s.overwriteType = OverwriteType::script;
         s.addedRules.clear();
       },
       [](SetupState& s) { s.overwriteType = OverwriteType::script; }, false, "rules do not matter under script"},
      {[](SetupState& s) { s.addedRules.push_back(Rule{QStringLiteral("b"), QStringLiteral("x")}); }, none, true,
       "added rules under standard"},
      {[](SetupState& s) { std::reverse(s.addedRules.begin(), s.addedRules.end()); },
       [](SetupState& s) { s.addedRules.push_back(Rule{QStringLiteral("b"), QStringLiteral("x")}); }, true,
       "rule order counts"},
      {[](SetupState& s) { s.dns.enable = false; }, none, false, "DNS does not matter with override off"},
      {[](SetupState& s) {
         // The DNS override is on in both states, which leaves dns.enable as the difference.
         s.dns.enable = false;
         s.overrideDns = true;
       },
       [](SetupState& s) { s.overrideDns = true; }, true, "DNS matters with override on"},
      {[](SetupState& s) { s.overrideDns = true; }, none, true, "the override switch"},
  };
  for (const auto& c : cases) {
    SetupState current = baseState();
    SetupState previous = baseState();
    c.previousChange(previous);
    // Must come before change: in the rule order row it adds the second rule, and reversing a list
    // of one would leave both states equal.
    c.previousChange(current);
    c.change(current);
    EXPECT_EQ(SetupStateExt::needSetup(current, previous), c.expected) << c.fault;
  }
  // With no earlier state to compare with, a set-up is always needed.
  EXPECT_TRUE(SetupStateExt::needSetup(baseState(), std::nullopt));
}

TEST(ViewModels, TupleAndStateEquality) {
  const VM2<bool, std::vector<QString>> a{true, {QStringLiteral("x")}};
  const VM2<bool, std::vector<QString>> b{true, std::vector<QString>{QStringLiteral("x")}};
  EXPECT_EQ(a, b);
  // The text form names types its own way: a vector appears as List, a QString as String, and an
  // optional gets a question mark.
  EXPECT_EQ(a.toString(), "VM2<bool, List<String>>(a: true, b: [x])");
  // The first 46 characters end right after "b: ", so the check covers the type names and the
  // first null.
  EXPECT_EQ((VM4<std::optional<QString>, std::optional<QString>, std::optional<Dns>, bool>{}.toString().left(46)),
            "VM4<String?, String?, Dns?, bool>(a: null, b: ");

  TrayState tray;
  TrayState selected = tray;
  selected.selectedMap[QStringLiteral("g")] = QStringLiteral("p");
  EXPECT_NE(tray, selected);

  // NaN does not equal itself under plain floating-point comparison, so the state has to treat two
  // NaN offsets as equal. Otherwise it would count as changed on every comparison.
  EXPECT_EQ((ProxiesListHeaderSelectorState{std::nan(""), 1}), (ProxiesListHeaderSelectorState{std::nan(""), 1}));
  EXPECT_EQ((ProxyState{true, true, {QStringLiteral("localhost")}, 7890}).toString(),
            "ProxyState(isStart: true, systemProxy: true, bassDomain: [localhost], port: 7890)");
}

TEST(AppState, ViewModeAndHistoryIdentity) {
  const AppState initial;
  EXPECT_EQ(AppStateExt::viewMode(initial), ViewMode::mobile);
  struct Case {
    double width;
    ViewMode mode;
  };
  // Both limits belong to the smaller mode: 600 is still mobile and 840 still laptop. NaN is not
  // at or below either limit, so it ends up as desktop.
  for (const auto& c : {Case{600, ViewMode::mobile}, Case{600.5, ViewMode::laptop}, Case{840, ViewMode::laptop},
                        Case{840.01, ViewMode::desktop}, Case{std::nan(""), ViewMode::desktop}})
    EXPECT_EQ(AppStateExt::viewMode(c.width), c.mode) << c.width;

  AppState copy = initial;
  EXPECT_EQ(copy, initial);
  // Same capacity and same entries in a newly built list: the history is compared by identity and
  // not by content.
  copy.logs = FixedList<Log>(AppState::kLogsCapacity, initial.logs.list());
  EXPECT_NE(copy, initial) << "a new history list is a change, even with equal entries";

  AppState groups = initial;
  // Unlike the history, groups are compared by content, so a copied vector leaves the states
  // equal.
  groups.groups = std::vector<Group>(initial.groups);
  EXPECT_EQ(groups, initial) << "equal groups in another list are no change";
  EXPECT_TRUE(initial.toString().startsWith(QStringLiteral("AppState(isInit: false, backBlock: false, pageLabel: PageLabel.dashboard")));
}

TEST(ScreenRecords, MessagesAndSearchState) {
  CommonMessage a{QStringLiteral("1"), QStringLiteral("hi")};
  CommonMessage b = a;
  b.id = QStringLiteral("2");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.duration, std::chrono::seconds(3));

  AppBarSearchState search{[](const QString&) {}, true, std::nullopt};
  AppBarSearchState open = search;
  // A query that is present but empty means the search is open with nothing typed. Closed means no
  // query at all.
  open.query = QString();
  EXPECT_TRUE(open.isOpen());
  EXPECT_NE(open, search);
  AppBarSearchState closed = open;
  closed.query.reset();
  EXPECT_EQ(closed, search) << "closing keeps the same callback";
  // The callback is written the same way but is created anew. Callbacks are equal when one is a
  // copy of the other, not when their code matches.
  EXPECT_NE(search, (AppBarSearchState{[](const QString&) {}, true, std::nullopt}));
}

}  // namespace
