/*
 * Picks the pattern of a counted message. The locale name is reduced to a language that has a
 * rule, the rule gives the count's category, and choosePluralForm maps that category to a form the
 * message has, or to "other". Forms given for exactly 0, 1 and 2 are taken before any language
 * rule is asked.
 */
#include "l10n/plural_rules.h"

#include <array>

#include "l10n/locale_names.h"

namespace {

enum class PluralRule { English, Russian, OtherOnly };

struct RuleOfLanguage {
  QStringView language;
  PluralRule rule;
};

constexpr std::array<RuleOfLanguage, 4> kRules{{{u"en", PluralRule::English},
                                                {u"ja", PluralRule::OtherOnly},
                                                {u"ru", PluralRule::Russian},
                                                {u"zh", PluralRule::OtherOnly}}};

std::optional<PluralRule> ruleNamed(const QString& language) {
  for (const auto& entry : kRules)
    if (entry.language == language) return entry.rule;
  return std::nullopt;
}

PluralRule ruleFor(QStringView localeName) {
  const auto verified = verifiedLocaleName(
      localeName.toString(), [](const QString& name) { return ruleNamed(name).has_value(); });
  return verified ? *ruleNamed(*verified) : PluralRule::OtherOnly;
}

// Goes by the last digits: 1 and 21 give One, 3 and 24 give Few, while 0, 5, 11 to 14 and 111 give
// Many.
PluralCategory russianCategory(qint64 count) {
  const qint64 n = count < 0 ? -count : count;
  const qint64 mod10 = n % 10;
  const qint64 mod100 = n % 100;
  if (mod10 == 1 && mod100 != 11) return PluralCategory::One;
  if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return PluralCategory::Few;
  return PluralCategory::Many;
}

}  // namespace

PluralCategory pluralCategory(QStringView localeName, qint64 count) {
  switch (ruleFor(localeName)) {
    case PluralRule::English:
      return count == 1 ? PluralCategory::One : PluralCategory::Other;
    case PluralRule::Russian:
      return russianCategory(count);
    case PluralRule::OtherOnly:
      break;
  }
  return PluralCategory::Other;
}

// The returned reference points into `forms`, which must outlive it. Since Russian gives One for
// 21 as well, a Russian `one` pattern needs its "{0}" to show the right number.
const QString& choosePluralForm(const PluralForms& forms, qint64 count, QStringView localeName) {
  if (count == 0 && forms.zero) return *forms.zero;
  if (count == 1 && forms.one) return *forms.one;
  if (count == 2 && forms.two) return *forms.two;
  // The explicit reference return type matters: without it the lambda would return a copy, and the
  // function a reference to a dead temporary.
  const auto orOther = [&forms](const std::optional<QString>& form) -> const QString& {
    return form ? *form : forms.other;
  };
  switch (pluralCategory(localeName, count)) {
    case PluralCategory::Zero:
      return orOther(forms.zero);
    case PluralCategory::One:
      return orOther(forms.one);
    case PluralCategory::Two:
      return forms.two ? *forms.two : orOther(forms.few);
    case PluralCategory::Few:
      return orOther(forms.few);
    case PluralCategory::Many:
      return orOther(forms.many);
    case PluralCategory::Other:
      break;
  }
  return forms.other;
}
