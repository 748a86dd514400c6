/*
 * Converts rule lines to and from their parts, and gives stored lines an identity.
 * ParsedRule::parseString() first takes out the flag tokens, then reads the rest by position:
 * keyword first, target or sub-rule last, everything between as content or provider.
 * ParsedRule::value() writes the same order back. Both rely on RuleActionExt::keyword() for the
 * spelling of an action.
 */
#include "models/rule.h"

#include <QStringList>
#include <algorithm>

#include "base/ids.h"
#include "base/json_parse.h"
#include "models/text_form.h"

namespace {

const QString kSrc = QStringLiteral("src");
const QString kNoResolve = QStringLiteral("no-resolve");

}  // namespace

// Two calls with the same line give rules that compare unequal, because the id takes part in
// operator==.
Rule Rule::fromValue(const QString& line) { return {Ids::uuidV4(), line}; }

Rule Rule::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Rule");
  return {jsonio::required<QString>(o, "id"), jsonio::required<QString>(o, "value")};
}

Json Rule::toJson() const { return jsonio::ObjectWriter(2).add("id", jsonio::write(id)).add("value", jsonio::write(value)).take(); }

QString Rule::toString() const {
  return TextForm(QStringLiteral("Rule")).add("id", id).add("value", value).str();
}

std::vector<Rule> RulesExt::updateWith(const std::vector<Rule>& rules, const Rule& rule) {
  std::vector<Rule> copy = rules;
  const auto it = std::find_if(copy.begin(), copy.end(), [&](const Rule& r) { return r.id == rule.id; });
  // Only the first match is replaced; later rules with the same id stay as they are.
  if (it != copy.end())
    *it = rule;
  else
    copy.insert(copy.begin(), rule);
  return copy;
}

QString RuleActionExt::keyword(RuleAction action) {
  const auto keyword = enumJsonName(action);
  return QString::fromLatin1(keyword.data(), static_cast<qsizetype>(keyword.size()));
}

// An action not listed here counts as taking no flags, and value() then leaves out src and
// noResolve even when they are set.
bool RuleActionExt::hasParams(RuleAction action) {
  switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
      return true;
    default:
      return false;
  }
}

const std::vector<RuleAction>& RuleActionExt::addedRuleActions() {
  // Built once on the first call, so the returned reference stays valid and later calls do no
  // work.
  static const std::vector<RuleAction> actions = [] {
    std::vector<RuleAction> list;
    for (const auto action : enumValues<RuleAction>()) {
      if (action != RuleAction::MATCH && action != RuleAction::RULE_SET && action != RuleAction::SUB_RULE)
        list.push_back(action);
    }
    return list;
  }();
  return actions;
}

ParsedRule ParsedRule::parseString(const QString& line) {
  const QStringList tokens = line.split(QLatin1Char(','));
  QStringList rest;
  ParsedRule parsed;
  for (const auto& token : tokens) {
    if (token == kSrc)
      parsed.src = true;
    else if (token == kNoResolve)
      parsed.noResolve = true;
    else
      rest.append(token);
  }
  // Reached only when every token was a flag. An empty line splits into one empty token, so it
  // passes this check and fails the next one.
  if (rest.isEmpty()) throw RuleParseError("rule line holds no keyword: " + line.toStdString());
  if (rest.size() < 2) throw RuleParseError("rule line holds no target: " + line.toStdString());

  // The action stays DOMAIN when no keyword equals the first token; the comparison is
  // case-sensitive.
  parsed.ruleAction = RuleAction::DOMAIN;
  for (const auto action : enumValues<RuleAction>()) {
    if (RuleActionExt::keyword(action) == rest.front()) {
      parsed.ruleAction = action;
      break;
    }
  }

  const QString last = rest.back();
  // Commas inside the content survive because the middle tokens are joined again: "K,a,b,T" has
  // four tokens, so mid(1, 2) gives "a,b". With two tokens the middle is an empty string, not
  // none.
  const QString middle = rest.mid(1, rest.size() - 2).join(QLatin1Char(','));
  if (parsed.ruleAction == RuleAction::SUB_RULE)
    parsed.subRule = last;
  else
    parsed.ruleTarget = last;
  if (parsed.ruleAction == RuleAction::RULE_SET)
    parsed.ruleProvider = middle;
  else
    parsed.content = middle;
  return parsed;
}

QString ParsedRule::value() const {
  const bool ruleSet = ruleAction == RuleAction::RULE_SET;
  const bool subRuleAction = ruleAction == RuleAction::SUB_RULE;
  // Absent parts become empty strings, so the target keeps its position: a DOMAIN rule with only
  // the target DIRECT gives "DOMAIN,,DIRECT".
  QStringList items{RuleActionExt::keyword(ruleAction),
                    (ruleSet ? ruleProvider : content).value_or(QString()),
                    (subRuleAction ? subRule : ruleTarget).value_or(QString())};
  if (RuleActionExt::hasParams(ruleAction)) {
    if (src) items.append(kSrc);
    if (noResolve) items.append(kNoResolve);
  }
  return items.join(QLatin1Char(','));
}

QString ParsedRule::toString() const {
  return TextForm(QStringLiteral("ParsedRule"))
      .add("ruleAction", ruleAction)
      .add("content", content)
      .add("ruleTarget", ruleTarget)
      .add("ruleProvider", ruleProvider)
      .add("subRule", subRule)
      .add("noResolve", noResolve)
      .add("src", src)
      .str();
}
