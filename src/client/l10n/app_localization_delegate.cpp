/*
 * Holds the fixed list of interface locales and maps a wished locale onto one of its entries. The
 * list's order matters: within one matching pass the first fitting entry wins, and the front
 * entry, English, is the answer when no pass matches.
 */
#include "l10n/app_localization_delegate.h"

#include <algorithm>
#include <functional>

const QList<AppLocale>& AppLocalizationDelegate::supportedLocales() {
  static const QList<AppLocale> kLocales{
      {.languageCode = QStringLiteral("en"), .scriptCode = {}, .countryCode = {}},
      {.languageCode = QStringLiteral("ja"), .scriptCode = {}, .countryCode = {}},
      {.languageCode = QStringLiteral("ru"), .scriptCode = {}, .countryCode = {}},
      {.languageCode = QStringLiteral("zh"), .scriptCode = {}, .countryCode = QStringLiteral("CN")},
  };
  return kLocales;
}

bool AppLocalizationDelegate::isSupported(const AppLocale& locale) {
  return std::ranges::any_of(supportedLocales(), [&locale](const AppLocale& supported) {
    return supported.languageCode == locale.languageCode;
  });
}

AppLocale AppLocalizationDelegate::resolve(const AppLocale& preferred) {
  const QString& language = preferred.languageCode;
  const QString country = preferred.countryCode.value_or(QString());
  using Matcher = std::function<bool(const AppLocale&)>;
  // Ordered from strict to loose. The loop below tries one matcher on the whole list before the
  // next, so an exact match late in the list beats a looser one near its front. For "fr_CN" the
  // first two find nothing and the third gives zh_CN.
  const Matcher matchers[] = {
      [&](const AppLocale& s) {
        return s.languageCode == language && s.countryCode.value_or(QString()) == country;
      },
      [&](const AppLocale& s) { return s.languageCode == language; },
      [&](const AppLocale& s) { return !country.isEmpty() && s.countryCode == country; },
  };
  const auto& supported = supportedLocales();
  for (const Matcher& matches : matchers)
    if (const auto it = std::ranges::find_if(supported, matches); it != supported.end()) return *it;
  return supported.front();
}
