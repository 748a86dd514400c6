#pragma once

// The rule dialog's fields apart from its screen: filled from a stored rule
// line, checked, and put together again into a rule.
//
//   RuleForm form = RuleForm::forRule(rule);   // std::nullopt: a new rule
//   form.content = "example.com";
//   if (form.errors().empty()) store(form.result(rule));

#include <QString>
#include <optional>
#include <vector>

#include "enum/enums.h"
#include "models/rule.h"

struct RuleForm {
  RuleAction ruleAction = RuleAction::DOMAIN;
  QString content;
  QString target;
  bool noResolve = false;
  bool src = false;

  bool operator==(const RuleForm&) const = default;

  // The built-in targets, in the order the drop-down lists them.
  [[nodiscard]] static const std::vector<QString>& targetEntries();

  // A new rule: the first offered kind and the first target. An edited rule:
  // its line taken apart; a stored line that does not parse opens with the
  // first kind, the whole line as content and no target.
  [[nodiscard]] static RuleForm forRule(const std::optional<Rule>& rule);
  // The dialog given another rule; given none, only the kind and the target
  // start again and the content and both flags stay.
  void refill(const std::optional<Rule>& rule);

  // The checks' texts (none when a field passes): an empty content or target.
  [[nodiscard]] std::optional<QString> contentError() const;
  [[nodiscard]] std::optional<QString> targetError() const;
  [[nodiscard]] bool isValid() const { return !contentError() && !targetError(); }

  // The rule line: kind, content and target as typed, then "src" and
  // "no-resolve" for the kinds that take them.
  [[nodiscard]] QString line() const;
  // A new rule with a fresh id, or the edited rule's id with the new line.
  [[nodiscard]] Rule result(const std::optional<Rule>& editing) const;
};
