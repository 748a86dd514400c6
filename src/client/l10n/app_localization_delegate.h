#pragma once

#include <QList>

#include "l10n/app_locale.h"

// The supported user-interface locales and how a preferred locale maps onto them; the
// application root loads the result with AppLocalizations::load.
class AppLocalizationDelegate {
 public:
  // en, ja, ru, zh_CN, in this order.
  [[nodiscard]] static const QList<AppLocale>& supportedLocales();

  // True when the language code is that of a supported locale; script and country are ignored.
  [[nodiscard]] static bool isSupported(const AppLocale& locale);

  // The supported locale that stands for a preferred one: the same language and country, else
  // the first with the same language, else the first with the same country, else English.
  // "zh" and "zh_Hans_CN" give zh_CN, "ja_JP" gives ja, "de_DE" gives en.
  [[nodiscard]] static AppLocale resolve(const AppLocale& preferred);
};
