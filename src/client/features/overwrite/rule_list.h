#pragma once

// What the override page and the added-rules page do to a list of rules and
// its selection: every operation gives back a changed copy.

#include <QString>
#include <set>
#include <vector>

#include "models/rule.h"

namespace RuleListOps {

// The id taken out of the selection when it is there, else put in.
[[nodiscard]] std::set<QString> toggled(std::set<QString> selection, const QString& id);
// Nothing when every rule is selected already, else every rule.
[[nodiscard]] std::set<QString> selectAll(const std::set<QString>& selection, const std::vector<Rule>& rules);
// The selection without these ids (rules that went).
[[nodiscard]] std::set<QString> withoutIds(const std::set<QString>& selection, const std::set<QString>& ids);
// The rules whose ids are not selected, in their order.
[[nodiscard]] std::vector<Rule> withoutSelected(const std::vector<Rule>& rules, const std::set<QString>& selection);
// The rule at `oldIndex` moved to `newIndex`, counted before it is taken out.
[[nodiscard]] std::vector<Rule> reordered(std::vector<Rule> rules, int oldIndex, int newIndex);

}  // namespace RuleListOps
