#pragma once

#include <QString>
#include <QStringView>
#include <optional>

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The forms of a message that depends on a count; "other" is always given.
struct PluralForms {
  std::optional<QString> zero;
  std::optional<QString> one;
  std::optional<QString> two;
  std::optional<QString> few;
  std::optional<QString> many;
  QString other;

  bool operator==(const PluralForms&) const = default;
};

// The CLDR plural category of a whole count in the language of `localeName` ("ru_RU" follows
// Russian). Rules are carried for the supported languages (English, Japanese, Russian,
// Chinese); any other language answers Other.
[[nodiscard]] PluralCategory pluralCategory(QStringView localeName, qint64 count);

// The form to show for `count`: 0 takes the zero form and 2 the two form when given, 1 the one
// form; any other count the form of its category in `localeName`, falling back to "other"
// (two falls back to few first).
[[nodiscard]] const QString& choosePluralForm(const PluralForms& forms, qint64 count,
                                              QStringView localeName);
