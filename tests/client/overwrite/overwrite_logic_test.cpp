/*
 * Checks the logic behind a profile's rule overrides without opening a window: functions that take
 * a value and return the changed one, and the form that splits a stored rule line into fields and
 * joins them again. Step results are assigned back and fed into the next call, so an expectation
 * rests on the steps before it in the same test. The tests share only the two small builders at
 * the top, no state. Comparisons often cover a whole list or a whole Overwrite, so order and
 * untouched fields count too.
 */
#include <gtest/gtest.h>

#include "features/overwrite/overwrite_state.h"
#include "features/overwrite/rule_form.h"
#include "features/overwrite/rule_list.h"

namespace {

Rule rule(const char* id, const char* value) { return {QString::fromLatin1(id), QString::fromLatin1(value)}; }

// Keeps order and duplicates, so comparing the result checks where the rules stand and not just
// which ones are there.
std::vector<QString> ids(const std::vector<Rule>& rules) {
  std::vector<QString> result;
  for (const auto& r : rules) result.push_back(r.id);
  return result;
}

TEST(OverwriteOps, SwitchingModesLosesNoRuleAndNoScriptChoice) {
  Overwrite overwrite;
  overwrite = OverwriteOps::withAddedRule(overwrite, rule("a", "DOMAIN,a.test,DIRECT"));
  overwrite = OverwriteOps::withGlobalRuleToggled(overwrite, "g1");
  overwrite = OverwriteOps::withScriptTapped(overwrite, "s1");
  // Taken while the type is still the default. The last comparison covers the whole value, so it
  // holds only if the trip to script and back changes neither the added rule, the disabled id, the
  // script id nor the type.
  const Overwrite before = overwrite;

  overwrite = OverwriteOps::withType(overwrite, OverwriteType::script);
  EXPECT_EQ(overwrite.type, OverwriteType::script);
  overwrite = OverwriteOps::withType(overwrite, OverwriteType::standard);
  EXPECT_EQ(overwrite, before);
}

TEST(OverwriteOps, NewRulesGoFirstAndEditedRulesKeepTheirPlace) {
  Overwrite overwrite = OverwriteOps::withAddedRules({}, {rule("a", "DOMAIN,a,DIRECT"), rule("b", "DOMAIN,b,DIRECT")});
  // The id "c" is not in the list yet, so the rule goes in front: a, b becomes c, a, b.
  overwrite = OverwriteOps::withAddedRule(overwrite, rule("c", "DOMAIN,c,DIRECT"));
  // The id "b" is known, so this replaces the value where the rule stands, at index 2, instead of
  // adding a fourth rule.
  overwrite = OverwriteOps::withAddedRule(overwrite, rule("b", "DOMAIN,b2,REJECT"));
  const auto& rules = overwrite.standardOverwrite.addedRules;
  EXPECT_EQ(ids(rules), (std::vector<QString>{"c", "a", "b"}));
  EXPECT_EQ(rules[2].value, "DOMAIN,b2,REJECT");
}

TEST(OverwriteOps, AGlobalRuleSwitchedOffAndOnIsInForceAgainAndOthersKeepTheirOrder) {
  Overwrite overwrite;
  // The list holds the global rules that are switched off, so a rule is in force when its id is
  // absent. Toggling appends a missing id and removes a present one: x, y becomes x, y, g, then y,
  // g, then y.
  overwrite.standardOverwrite.disabledRuleIds = {"x", "y"};
  overwrite = OverwriteOps::withGlobalRuleToggled(overwrite, "g");
  EXPECT_FALSE(OverwriteOps::isGlobalRuleInForce(overwrite, "g"));
  EXPECT_EQ(overwrite.standardOverwrite.disabledRuleIds, (std::vector<QString>{"x", "y", "g"}));
  overwrite = OverwriteOps::withGlobalRuleToggled(overwrite, "x");
  overwrite = OverwriteOps::withGlobalRuleToggled(overwrite, "g");
  EXPECT_TRUE(OverwriteOps::isGlobalRuleInForce(overwrite, "g"));
  EXPECT_EQ(overwrite.standardOverwrite.disabledRuleIds, std::vector<QString>{"y"});
}

TEST(OverwriteOps, TappingTheChosenScriptAgainLeavesNoScriptChosen) {
  Overwrite overwrite = OverwriteOps::withScriptTapped({}, "s1");
  EXPECT_EQ(overwrite.scriptOverwrite.scriptId, QString("s1"));
  // Tapping another script replaces the choice directly. Only a tap on the one already chosen
  // clears it to nullopt.
  overwrite = OverwriteOps::withScriptTapped(overwrite, "s2");
  EXPECT_EQ(overwrite.scriptOverwrite.scriptId, QString("s2"));
  overwrite = OverwriteOps::withScriptTapped(overwrite, "s2");
  EXPECT_EQ(overwrite.scriptOverwrite.scriptId, std::nullopt);
}

TEST(OverwriteOps, ResetStandsWhileTheOverridesDifferFromThoseAtOpening) {
  // A profile without overrides is reset to the default, not to having none.
  const Overwrite origin = OverwriteOps::origin(std::nullopt);
  EXPECT_EQ(origin, Overwrite{});
  // Having no stored overrides counts as equal to the default, so an untouched profile offers no
  // reset.
  EXPECT_FALSE(OverwriteOps::showReset(std::nullopt, origin));
  const Overwrite changed = OverwriteOps::withAddedRule(origin, rule("a", "DOMAIN,a,DIRECT"));
  EXPECT_TRUE(OverwriteOps::showReset(changed, origin));
  // Undone by hand: the value equals the one at opening again.
  EXPECT_FALSE(OverwriteOps::showReset(OverwriteOps::withAddedRules(changed, {}), origin));
}

TEST(RuleListOps, SelectAllTogglesBetweenEverythingAndNothing) {
  const std::vector<Rule> rules{rule("a", "x"), rule("b", "y"), rule("c", "z")};
  std::set<QString> selection = RuleListOps::toggled({}, "b");
  EXPECT_EQ(selection, std::set<QString>{"b"});
  // A partial selection is filled up, not cleared: with only "b" chosen, the first call selects
  // all three and the second, finding all three selected, empties it.
  selection = RuleListOps::selectAll(selection, rules);
  EXPECT_EQ(selection, (std::set<QString>{"a", "b", "c"}));
  selection = RuleListOps::selectAll(selection, rules);
  EXPECT_TRUE(selection.empty());
  // A stale id in the selection does not stop "everything selected".
  EXPECT_TRUE(RuleListOps::selectAll({"a", "b", "c", "gone"}, rules).empty());
  EXPECT_TRUE(RuleListOps::toggled({"b"}, "b").empty());
}

TEST(RuleListOps, DeleteKeepsTheOthersInOrderAndReorderCountsBeforeRemoval) {
  const std::vector<Rule> rules{rule("a", "x"), rule("b", "y"), rule("c", "z")};
  EXPECT_EQ(ids(RuleListOps::withoutSelected(rules, {"b"})), (std::vector<QString>{"a", "c"}));
  EXPECT_TRUE(RuleListOps::withoutSelected(rules, {"a", "b", "c"}).empty());
  // The target index is a gap in the list as it was before the row is taken out. Moving "a" from 0
  // to 2 means the gap before "c", which gives b, a, c and not b, c, a.
  EXPECT_EQ(ids(RuleListOps::reordered(rules, 0, 2)), (std::vector<QString>{"b", "a", "c"}));
}

TEST(RuleForm, FillsFromARuleLineAndPutsItTogetherAgain) {
  // One stored line and the fields it must be split into; the line doubles as the message when a
  // check fails.
  struct Case {
    const char* line;
    RuleAction action;
    const char* content;
    const char* target;
    bool noResolve;
    bool src;
  };
  // With both flags present the row has src before no-resolve, the order in which the form writes
  // them. The round trip below compares the exact text, so a row with the flags swapped would not
  // come back equal.
  const Case cases[] = {
      {"GEOIP,CN,DIRECT,no-resolve", RuleAction::GEOIP, "CN", "DIRECT", true, false},
      {"IP-CIDR,10.0.0.0/8,REJECT,src,no-resolve", RuleAction::IP_CIDR, "10.0.0.0/8", "REJECT", true, true},
      // Whole tokens only: "src" inside a domain is content.
      {"DOMAIN-SUFFIX,src.example.com,DIRECT", RuleAction::DOMAIN_SUFFIX, "src.example.com", "DIRECT", false, false},
      {"DOMAIN,srcx,Proxy", RuleAction::DOMAIN, "srcx", "Proxy", false, false},
      // A rule set keeps its provider in the content field.
      {"RULE-SET,ads,REJECT", RuleAction::RULE_SET, "ads", "REJECT", false, false},
  };
  for (const auto& c : cases) {
    const Rule stored = rule("id1", c.line);
    const RuleForm form = RuleForm::forRule(stored);
    EXPECT_EQ(form.ruleAction, c.action) << c.line;
    EXPECT_EQ(form.content, QString::fromLatin1(c.content)) << c.line;
    EXPECT_EQ(form.target, QString::fromLatin1(c.target)) << c.line;
    EXPECT_EQ(form.noResolve, c.noResolve) << c.line;
    EXPECT_EQ(form.src, c.src) << c.line;
    // Confirming unchanged gives the same line under the same id.
    EXPECT_EQ(form.result(stored), stored) << c.line;
  }
}

TEST(RuleForm, AStoredLineThatDoesNotParseOpensWholeAsContent) {
  // None of these lines yields both a content and a target, even where a known flag or a comma is
  // present.
  for (const char* line : {"MATCH", "src", "", "no-resolve,src"}) {
    const RuleForm form = RuleForm::forRule(rule("id", line));
    // The kind falls back to DOMAIN and the full text lands in the content field, so nothing
    // stored is lost. The empty target keeps the form invalid until the user fills it in.
    EXPECT_EQ(form.ruleAction, RuleAction::DOMAIN) << line;
    EXPECT_EQ(form.content, QString::fromLatin1(line)) << line;
    EXPECT_TRUE(form.target.isEmpty()) << line;
    EXPECT_FALSE(form.isValid());
  }
}

TEST(RuleForm, ANewRuleAndItsChecks) {
  RuleForm form = RuleForm::forRule(std::nullopt);
  EXPECT_EQ(form.ruleAction, RuleAction::DOMAIN);
  EXPECT_EQ(form.target, "DIRECT");
  EXPECT_EQ(form.contentError(), QString("Content cannot be empty"));
  EXPECT_EQ(form.targetError(), std::nullopt);

  form.ruleAction = RuleAction::DOMAIN_SUFFIX;
  form.content = "example";
  EXPECT_TRUE(form.isValid());
  // Without an existing rule to take the id from, result() makes a new id on every call, even when
  // the form has not changed in between.
  const Rule first = form.result(std::nullopt);
  const Rule second = form.result(std::nullopt);
  EXPECT_EQ(first.value, "DOMAIN-SUFFIX,example,DIRECT");
  EXPECT_NE(first.id, second.id) << "every added rule has an id of its own";

  form.target.clear();
  EXPECT_EQ(form.targetError(), QString("Rule target cannot be empty"));
}

TEST(RuleForm, TheFlagsAreWrittenOnlyForKindsThatTakeThem) {
  RuleForm form = RuleForm::forRule(std::nullopt);
  form.ruleAction = RuleAction::IP_CIDR;
  form.content = "1.2.3.0/24";
  form.src = true;
  form.noResolve = true;
  // The order in the line is fixed, src before no-resolve, whatever order the fields were set in.
  EXPECT_EQ(form.line(), "IP-CIDR,1.2.3.0/24,DIRECT,src,no-resolve");
  form.ruleAction = RuleAction::DOMAIN;
  // The flags stay set in the form and are only left out of the line. The content is not matched
  // against the kind here, so an address range is written under DOMAIN as it stands.
  EXPECT_EQ(form.line(), "DOMAIN,1.2.3.0/24,DIRECT");
  // Switching back shows them again.
  form.ruleAction = RuleAction::IP_CIDR;
  EXPECT_EQ(form.line(), "IP-CIDR,1.2.3.0/24,DIRECT,src,no-resolve");
}

TEST(RuleForm, GivenNoRuleAgainOnlyTheKindAndTargetStartOver) {
  RuleForm form = RuleForm::forRule(rule("id", "GEOIP,CN,REJECT,src"));
  // The form was filled from a GEOIP rule before. Refilling it with nothing resets the kind and
  // the target but leaves the content and the flag the user already had, unlike a fresh
  // forRule(nullopt).
  form.refill(std::nullopt);
  EXPECT_EQ(form.ruleAction, RuleAction::DOMAIN);
  EXPECT_EQ(form.target, "DIRECT");
  EXPECT_EQ(form.content, "CN");
  EXPECT_TRUE(form.src);
}

}  // namespace
