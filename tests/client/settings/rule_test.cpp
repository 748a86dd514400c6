/*
 * Checks the parsing of rule lines into action, content, target and flags, the writing back of
 * parsed lines, and the editing of stored rule lists. Parsing and writing share one table, because
 * a line may come back in a normalised form that differs from the input. Further tests cover lines
 * too short to parse, the properties of the rule actions, and the JSON form, replacement and id
 * creation of stored rules.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "models/rule.h"

namespace {

TEST(ParsedRule, ParsesAndWritesLines) {
  // written is the line that value() gives back. It differs from line where the parser drops or
  // reorders something.
  struct Case {
    const char* line;
    RuleAction action;
    std::optional<QString> content;
    std::optional<QString> target;
    std::optional<QString> provider;
    std::optional<QString> subRule;
    bool noResolve;
    bool src;
    const char* written;
  };
  // t("") is a content that is present but empty, which does not equal none.
  const auto t = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
  const std::optional<QString> none;
  // The first token gives the action, the last one left after the flags gives the target, and what
  // lies between is the content, commas included. "MATCH,DIRECT" has nothing between, so it is
  // written as "MATCH,,DIRECT". RULE-SET puts the middle part in provider, and SUB-RULE puts the
  // last part in subRule and leaves the target empty. Flags are written with src first, whatever
  // order they came in.
  const Case cases[] = {
      {"DOMAIN-SUFFIX,x,DIRECT", RuleAction::DOMAIN_SUFFIX, t("x"), t("DIRECT"), none, none, false, false,
       "DOMAIN-SUFFIX,x,DIRECT"},
      {"IP-CIDR,x,DIRECT,no-resolve", RuleAction::IP_CIDR, t("x"), t("DIRECT"), none, none, true, false,
       "IP-CIDR,x,DIRECT,no-resolve"},
      // DOMAIN takes no flags: parsed, but not written back.
      {"DOMAIN,x,DIRECT,no-resolve", RuleAction::DOMAIN, t("x"), t("DIRECT"), none, none, true, false,
       "DOMAIN,x,DIRECT"},
      {"GEOIP,x,DIRECT,src,no-resolve", RuleAction::GEOIP, t("x"), t("DIRECT"), none, none, true, true,
       "GEOIP,x,DIRECT,src,no-resolve"},
      {"GEOIP,x,DIRECT,no-resolve,src", RuleAction::GEOIP, t("x"), t("DIRECT"), none, none, true, true,
       "GEOIP,x,DIRECT,src,no-resolve"},
      {"RULE-SET,x,REJECT", RuleAction::RULE_SET, none, t("REJECT"), t("x"), none, false, false, "RULE-SET,x,REJECT"},
      {"SUB-RULE,(NETWORK,UDP),y", RuleAction::SUB_RULE, t("(NETWORK,UDP)"), none, none, t("y"), false, false,
       "SUB-RULE,(NETWORK,UDP),y"},
      // No keyword: DOMAIN, and the first token is consumed.
      {"x,DIRECT", RuleAction::DOMAIN, t(""), t("DIRECT"), none, none, false, false, "DOMAIN,,DIRECT"},
      {" DOMAIN,x,DIRECT", RuleAction::DOMAIN, t("x"), t("DIRECT"), none, none, false, false, "DOMAIN,x,DIRECT"},
      // Only whole "src" tokens are flags; a content holding the letters stays.
      {"DOMAIN,srcx,DIRECT", RuleAction::DOMAIN, t("srcx"), t("DIRECT"), none, none, false, false,
       "DOMAIN,srcx,DIRECT"},
      {"DOMAIN,x,src-proxy", RuleAction::DOMAIN, t("x"), t("src-proxy"), none, none, false, false,
       "DOMAIN,x,src-proxy"},
      {"domain,x,DIRECT", RuleAction::DOMAIN, t("x"), t("DIRECT"), none, none, false, false, "DOMAIN,x,DIRECT"},
      {"MATCH,DIRECT", RuleAction::MATCH, t(""), t("DIRECT"), none, none, false, false, "MATCH,,DIRECT"},
      {"AND,((DOMAIN,a),(NETWORK,UDP)),Proxy", RuleAction::AND, t("((DOMAIN,a),(NETWORK,UDP))"), t("Proxy"), none,
       none, false, false, "AND,((DOMAIN,a),(NETWORK,UDP)),Proxy"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParsedRule::parseString(QString::fromLatin1(c.line));
    // Compares all fields at once, so a value that lands in the wrong field, such as a provider
    // read as content, fails too.
    EXPECT_EQ(parsed, (ParsedRule{c.action, c.content, c.target, c.provider, c.subRule, c.noResolve, c.src}))
        << c.line << " -> " << parsed.toString().toStdString();
    EXPECT_EQ(parsed.value(), QString::fromLatin1(c.written)) << c.line;
  }
}

TEST(ParsedRule, LinesWithoutKeywordAndTargetFail) {
  // Once the flags are taken out, fewer than two tokens remain: "DOMAIN,src" leaves DOMAIN alone,
  // and "no-resolve,src" leaves nothing.
  for (const char* line : {"src", "no-resolve,src", "x", "DOMAIN,src", ""})
    EXPECT_THROW(ParsedRule::parseString(QString::fromLatin1(line)), RuleParseError) << line;
}

TEST(RuleAction, FlagsAndEditorActions) {
  int withParams = 0;
  // Walks the whole enum, so an action added with parameters changes the count and has to be
  // reflected here.
  for (const auto action : enumValues<RuleAction>()) withParams += RuleActionExt::hasParams(action) ? 1 : 0;
  EXPECT_EQ(withParams, 7);
  // Two similar names that differ: the source ASN rule takes parameters, the source CIDR rule does
  // not.
  EXPECT_TRUE(RuleActionExt::hasParams(RuleAction::SRC_IP_ASN));
  EXPECT_FALSE(RuleActionExt::hasParams(RuleAction::SRC_IP_CIDR));

  const auto& added = RuleActionExt::addedRuleActions();
  EXPECT_EQ(added.size(), 30u);
  EXPECT_EQ(added.front(), RuleAction::DOMAIN);
  for (const auto excluded : {RuleAction::MATCH, RuleAction::RULE_SET, RuleAction::SUB_RULE})
    EXPECT_EQ(std::count(added.begin(), added.end(), excluded), 0);
  EXPECT_EQ(RuleActionExt::keyword(RuleAction::PROCESS_NAME_REGEX), "PROCESS-NAME-REGEX");
}

TEST(Rule, JsonAndUpdateWith) {
  const Rule a{QStringLiteral("a"), QStringLiteral("DOMAIN,a,DIRECT")};
  const Rule b{QStringLiteral("b"), QStringLiteral("DOMAIN,b,DIRECT")};
  EXPECT_EQ(Rule::fromJson(a.toJson()), a);
  // Fixes the key order and the compact form of a stored rule.
  EXPECT_EQ(a.toJson().dump(), R"({"id":"a","value":"DOMAIN,a,DIRECT"})");
  EXPECT_THROW(Rule::fromJson(jsonio::parse(R"({"id":"a"})")), JsonReadError);
  EXPECT_THROW(Rule::fromJson(jsonio::parse(R"({"id":1,"value":"x"})")), JsonReadError);

  const Rule changedB{QStringLiteral("b"), QStringLiteral("MATCH,,REJECT")};
  // A rule with a known id is replaced where it stands, so the order of the list is kept.
  EXPECT_EQ(RulesExt::updateWith({a, b}, changedB), (std::vector<Rule>{a, changedB}));
  const Rule c{QStringLiteral("c"), QStringLiteral("x")};
  const std::vector<Rule> original{a, b};
  // An unknown id is not an error: the rule goes to the front, giving c, a, b. The list passed in
  // stays as it was.
  EXPECT_EQ(RulesExt::updateWith(original, c), (std::vector<Rule>{c, a, b}));
  EXPECT_EQ(original, (std::vector<Rule>{a, b}));

  const Rule made = Rule::fromValue(QStringLiteral("DOMAIN,x,DIRECT"));
  // The form of a version 4 UUID in lower case: the third group starts with 4, the fourth with 8,
  // 9, a or b.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                  .match(made.id)
                  .hasMatch());
  // The id does not depend on the value, so two rules with the same text can still be told apart.
  EXPECT_NE(made.id, Rule::fromValue(made.value).id);
}

}  // namespace
