/*
 * Computes edited copies of an overwrite and answers queries about it. The editing functions take
 * the Overwrite by value and return the changed copy, so the caller's object stays as it was until
 * the result is stored.
 */
#include "features/overwrite/overwrite_state.h"

#include <algorithm>

namespace OverwriteOps {

Overwrite origin(const std::optional<Overwrite>& current) { return current.value_or(Overwrite{}); }

// An absent overwrite compares as a default-constructed one, so nullopt against a default origin
// gives false.
bool showReset(const std::optional<Overwrite>& current, const Overwrite& origin) {
  return current.value_or(Overwrite{}) != origin;
}

Overwrite withType(Overwrite overwrite, OverwriteType type) {
  overwrite.type = type;
  return overwrite;
}

Overwrite withAddedRule(Overwrite overwrite, const Rule& rule) {
  overwrite.standardOverwrite.addedRules = RulesExt::updateWith(overwrite.standardOverwrite.addedRules, rule);
  return overwrite;
}

Overwrite withAddedRules(Overwrite overwrite, std::vector<Rule> rules) {
  overwrite.standardOverwrite.addedRules = std::move(rules);
  return overwrite;
}

Overwrite withGlobalRuleToggled(Overwrite overwrite, const QString& ruleId) {
  auto& ids = overwrite.standardOverwrite.disabledRuleIds;
  // A count of 0 means the id was not disabled, so it is added: toggling b turns {a, b} into {a},
  // then back.
  if (std::erase(ids, ruleId) == 0) ids.push_back(ruleId);
  return overwrite;
}

bool isGlobalRuleInForce(const Overwrite& overwrite, const QString& ruleId) {
  const auto& ids = overwrite.standardOverwrite.disabledRuleIds;
  return std::find(ids.begin(), ids.end(), ruleId) == ids.end();
}

Overwrite withScriptTapped(Overwrite overwrite, const QString& scriptId) {
  auto& chosen = overwrite.scriptOverwrite.scriptId;
  // An empty choice equals no id, so the first tap selects and a second on the same script clears.
  chosen = chosen == scriptId ? std::nullopt : std::optional<QString>(scriptId);
  return overwrite;
}

}  // namespace OverwriteOps
