#pragma once

// What the override page does to one profile's overrides, apart from its
// screens. Every change gives back a copy in which one field changed; the page
// stores it through the profile list's cell.

#include <QString>
#include <optional>

#include "models/profile.h"

namespace OverwriteOps {

// The overrides the page keeps when it opens: the profile's, or the default
// (standard, no rules, no script) when no profile has the id.
[[nodiscard]] Overwrite origin(const std::optional<Overwrite>& current);
// The Reset action stands while the overrides differ from those at opening.
[[nodiscard]] bool showReset(const std::optional<Overwrite>& current, const Overwrite& origin);

// The mode only: rules and script choice stay for a later switch back.
[[nodiscard]] Overwrite withType(Overwrite overwrite, OverwriteType type);
// The profile's own rules, the rule replacing the one with its id in place or
// going first.
[[nodiscard]] Overwrite withAddedRule(Overwrite overwrite, const Rule& rule);
[[nodiscard]] Overwrite withAddedRules(Overwrite overwrite, std::vector<Rule> rules);
// A global rule switched off for the profile (its id appended) or on again.
[[nodiscard]] Overwrite withGlobalRuleToggled(Overwrite overwrite, const QString& ruleId);
[[nodiscard]] bool isGlobalRuleInForce(const Overwrite& overwrite, const QString& ruleId);
// The tapped script chosen, or no script when it was the chosen one.
[[nodiscard]] Overwrite withScriptTapped(Overwrite overwrite, const QString& scriptId);

}  // namespace OverwriteOps
