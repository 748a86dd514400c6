/*
 * Joins a locale's parts into one name, and builds a locale from a QLocale.
 */
#include "l10n/app_locale.h"

#include <QStringList>

QString AppLocale::toString() const {
  QStringList parts{languageCode};
  if (scriptCode && !scriptCode->isEmpty()) parts << *scriptCode;
  if (countryCode && !countryCode->isEmpty()) parts << *countryCode;
  return parts.join(u'_');
}

AppLocale AppLocale::fromQLocale(const QLocale& locale) {
  AppLocale result{.languageCode = QLocale::languageToCode(locale.language()),
                   .scriptCode = std::nullopt,
                   .countryCode = std::nullopt};
  // AnyTerritory leaves the field unset; an empty string there would make operator== see a
  // different locale.
  if (locale.territory() != QLocale::AnyTerritory)
    result.countryCode = QLocale::territoryToCode(locale.territory());
  return result;
}
