/*
 * Works on copies of a rule list and of the set of selected ids; rules are matched by id, and the
 * callers store the results.
 */
#include "features/overwrite/rule_list.h"

#include <algorithm>
#include <iterator>

#include "base/collection_ext.h"

namespace RuleListOps {

std::set<QString> toggled(std::set<QString> selection, const QString& id) {
  SetExt::addOrRemove(selection, id);
  return selection;
}

std::set<QString> selectAll(const std::set<QString>& selection, const std::vector<Rule>& rules) {
  std::set<QString> all;
  for (const auto& rule : rules) all.insert(rule.id);
  // Both sets are sorted, as std::includes needs. With rules a and b, the selection {a} gives {a,
  // b}, and {a, b} gives the empty set. An empty rule list counts as all selected and also gives
  // the empty set.
  const bool everySelected = std::includes(selection.begin(), selection.end(), all.begin(), all.end());
  return everySelected ? std::set<QString>() : all;
}

std::set<QString> withoutIds(const std::set<QString>& selection, const std::set<QString>& ids) {
  std::set<QString> left;
  std::set_difference(selection.begin(), selection.end(), ids.begin(), ids.end(), std::inserter(left, left.end()));
  return left;
}

std::vector<Rule> withoutSelected(const std::vector<Rule>& rules, const std::set<QString>& selection) {
  std::vector<Rule> kept;
  kept.reserve(rules.size());
  for (const auto& rule : rules) {
    if (!selection.count(rule.id)) kept.push_back(rule);
  }
  return kept;
}

std::vector<Rule> reordered(std::vector<Rule> rules, int oldIndex, int newIndex) {
  ListExt::reorder(rules, oldIndex, newIndex);
  return rules;
}

}  // namespace RuleListOps
