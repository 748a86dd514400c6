#pragma once

// Texts about a number the user gave or a count shown, in the current language:
// a unit after a number takes the plural form that number asks for ("1 секунда",
// "30 секунд"), as the relative ages of AppLocalizations do.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace count_texts {

// A number was given where a whole number is needed; `label` is the field's name.
[[nodiscard]] QString wholeNumberTip(const QString& label);
// A count of entries ("1 entry", "5 записей").
[[nodiscard]] QString entriesCount(qint64 count);
// The unit written after a number of seconds, in the form that number takes;
// without a whole number (a fraction, or nothing typed yet), the form of a fraction.
[[nodiscard]] QString secondsUnit(std::optional<qint64> count);

}  // namespace count_texts
