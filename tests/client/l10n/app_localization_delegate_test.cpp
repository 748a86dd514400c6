/*
 * Checks which locales the app offers and which of them it settles on for a preferred locale.
 * Support goes by the language alone, while resolving has to end at one of the four offered
 * locales, so zh_TW counts as supported yet comes out as zh_CN.
 */
#include "l10n/app_localization_delegate.h"

#include <gtest/gtest.h>

namespace {

AppLocale locale(const char* language, std::optional<QString> country = std::nullopt,
                 std::optional<QString> script = std::nullopt) {
  return {.languageCode = language, .scriptCode = script, .countryCode = country};
}

TEST(AppLocalizationDelegate, SupportedLocalesInOrder) {
  // The names are compared as a list, so a changed order fails here just as a lost entry does.
  QStringList names;
  for (const AppLocale& l : AppLocalizationDelegate::supportedLocales()) names << l.toString();
  EXPECT_EQ(names, (QStringList{"en", "ja", "ru", "zh_CN"}));
}

TEST(AppLocalizationDelegate, SupportIsByLanguage) {
  EXPECT_TRUE(AppLocalizationDelegate::isSupported(locale("zh")));
  EXPECT_TRUE(AppLocalizationDelegate::isSupported(locale("zh", "TW", "Hant")));
  EXPECT_TRUE(AppLocalizationDelegate::isSupported(locale("ru", "UA")));
  EXPECT_FALSE(AppLocalizationDelegate::isSupported(locale("de", "DE")));
}

TEST(AppLocalizationDelegate, ResolvesAPreferredLocale) {
  const struct {
    AppLocale preferred;
    const char* expected;
  } cases[] = {
      {locale("en", "US"), "en"},
      {locale("ja", "JP"), "ja"},
      {locale("ru"), "ru"},
      {locale("zh"), "zh_CN"},
      {locale("zh", "CN", "Hans"), "zh_CN"},
      {locale("zh", "TW", "Hant"), "zh_CN"},
      {locale("de", "DE"), "en"},
      {locale("C"), "en"},
  };
  // A language that is not offered ends at en, and so does the C locale.
  for (const auto& c : cases)
    EXPECT_EQ(AppLocalizationDelegate::resolve(c.preferred).toString(), c.expected)
        << c.preferred.toString().toStdString();
}

}  // namespace
