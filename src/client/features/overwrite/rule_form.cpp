#include "features/overwrite/rule_form.h"

#include "base/enum_text.h"
#include "l10n/app_localizations.h"

const std::vector<QString>& RuleForm::targetEntries() {
  static const std::vector<QString> entries = [] {
    std::vector<QString> names;
    for (const auto target : enumValues<RuleTarget>()) names.push_back(enumJsonText(target));
    return names;
  }();
  return entries;
}

RuleForm RuleForm::forRule(const std::optional<Rule>& rule) {
  RuleForm form;
  form.refill(rule);
  return form;
}

void RuleForm::refill(const std::optional<Rule>& rule) {
  if (!rule) {
    ruleAction = RuleActionExt::addedRuleActions().front();
    target = targetEntries().front();
    return;
  }
  try {
    const ParsedRule parsed = ParsedRule::parseString(rule->value);
    ruleAction = parsed.ruleAction;
    // A rule-set line keeps its provider and a sub-rule line its sub-rule in
    // the same two fields, so confirming it unchanged writes the same line.
    content = parsed.content.value_or(parsed.ruleProvider.value_or(QString()));
    target = parsed.ruleTarget.value_or(parsed.subRule.value_or(QString()));
    noResolve = parsed.noResolve;
    src = parsed.src;
  } catch (const RuleParseError&) {
    // A stored line from an older or hand-edited settings file: shown whole,
    // so the user can mend it rather than lose it.
    ruleAction = RuleActionExt::addedRuleActions().front();
    content = rule->value;
    target.clear();
    noResolve = false;
    src = false;
  }
}

std::optional<QString> RuleForm::contentError() const {
  if (!content.isEmpty()) return std::nullopt;
  const auto& texts = AppLocalizations::current();
  return texts.emptyTip(texts.content());
}

std::optional<QString> RuleForm::targetError() const {
  if (!target.isEmpty()) return std::nullopt;
  const auto& texts = AppLocalizations::current();
  return texts.emptyTip(texts.ruleTarget());
}

QString RuleForm::line() const {
  ParsedRule parsed;
  parsed.ruleAction = ruleAction;
  parsed.content = content;
  parsed.ruleProvider = content;
  parsed.ruleTarget = target;
  parsed.subRule = target;
  parsed.noResolve = noResolve;
  parsed.src = src;
  return parsed.value();
}

Rule RuleForm::result(const std::optional<Rule>& editing) const {
  if (!editing) return Rule::fromValue(line());
  return {editing->id, line()};
}
