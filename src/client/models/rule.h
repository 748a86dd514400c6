#pragma once

// Rule lines: the stored record (`Rule`), a line taken apart (`ParsedRule`) and
// the rule-keyword helpers.

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/json_io.h"
#include "enum/enums.h"

// A stored rule line with its identifier.
struct Rule {
  QString id;
  QString value;

  bool operator==(const Rule&) const = default;

  // A rule with a new random UUID as id.
  static Rule fromValue(const QString& line);

  static Rule fromJson(const Json& json);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] QString toString() const;
};

namespace RulesExt {
// A copy of `rules` with `rule` in the place of the first rule with its id, or
// in front when no rule has it.
[[nodiscard]] std::vector<Rule> updateWith(const std::vector<Rule>& rules, const Rule& rule);
}  // namespace RulesExt

namespace RuleActionExt {
// The rule keyword: the value's name with every underscore a hyphen.
[[nodiscard]] QString keyword(RuleAction action);
// True for the actions that take the trailing flags "src" and "no-resolve".
[[nodiscard]] bool hasParams(RuleAction action);
// Every action but MATCH, RULE_SET and SUB_RULE, in declared order: the actions
// the rule editor offers.
[[nodiscard]] const std::vector<RuleAction>& addedRuleActions();
}  // namespace RuleActionExt

class RuleParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rule line taken apart.
struct ParsedRule {
  RuleAction ruleAction = RuleAction::DOMAIN;
  std::optional<QString> content;
  std::optional<QString> ruleTarget;
  std::optional<QString> ruleProvider;
  std::optional<QString> subRule;
  bool noResolve = false;
  bool src = false;

  bool operator==(const ParsedRule&) const = default;

  // Splits the line at every comma (tokens are not trimmed) and drops the tokens
  // that are exactly "src" or "no-resolve", which set the two flags. Throws
  // RuleParseError when fewer than two tokens remain.
  static ParsedRule parseString(const QString& line);

  // The rule line; the flags are written only for actions that take them.
  [[nodiscard]] QString value() const;
  [[nodiscard]] QString toString() const;
};
