/*
 * Checks the steps that lead from a locale name to the name of a table. A name can be put into
 * canonical form, cut to its short form, or traded for the twin of its language code;
 * verifiedLocaleName draws on these and asks a predicate which name exists, giving nullopt if none
 * does. The last tests turn an AppLocale into a name and a QLocale into an AppLocale.
 */
#include "l10n/locale_names.h"

#include <gtest/gtest.h>

#include <QSet>

#include "l10n/app_locale.h"

namespace {

struct NameCase {
  const char* name;
  const char* expected;
};

TEST(LocaleNames, CanonicalForm) {
  const NameCase cases[] = {
      {"C", "en_ISO"},  // the C locale stands for English
      {"en", "en"},     // short names stay
      {"fil", "fil"},
      {"en-us", "en_US"},  // separator normalised, region upper-cased
      {"en_US", "en_US"},
      {"ja_jp", "ja_JP"},
      {"fil-ph", "fil_PH"},    // separator as the fourth character
      {"sr_Latn", "sr_Latn"},  // a part of 4 characters keeps its case
      {"zh_Hans_CN", "zh_Hans_CN"},
      {"english", "english"},  // no separator: unchanged
  };
  for (const auto& c : cases)
    EXPECT_EQ(canonicalizedLocaleName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
        << c.name;
}

// A language part of two or three letters comes out in lower case, while "Hans", with four and no
// separator, stays as it is. "invalid" is a special name: it gives "in", though the equally long
// "english" stays whole.
TEST(LocaleNames, ShortForm) {
  const NameCase cases[] = {
      {"invalid", "in"},      {"x", "x"},        {"en_US", "en"},
      {"EN-us", "en"},        {"fil_PH", "fil"}, {"JA", "ja"},
      {"zh_Hans_CN", "zh"},   {"Hans", "Hans"},  {"ENG", "eng"},
      {"english", "english"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shortLocaleName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

// The swap works both ways. Only a bare language code has a twin: iw_IL comes back unchanged, so
// it must be shortened first.
TEST(LocaleNames, DeprecatedTwins) {
  const NameCase cases[] = {{"iw", "he"}, {"he", "iw"},      {"fil", "tl"}, {"tl", "fil"},
                            {"id", "in"}, {"in", "id"},      {"no", "nb"},  {"nb", "no"},
                            {"en", "en"}, {"iw_IL", "iw_IL"}};
  for (const auto& c : cases)
    EXPECT_EQ(deprecatedLocaleTwin(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
        << c.name;
}

TEST(LocaleNames, VerificationTriesCandidatesInOrder) {
  const QSet<QString> tables{"en", "ja", "ru", "zh_CN"};
  const auto inTables = [&tables](const QString& name) { return tables.contains(name); };
  // zh-cn is found in its canonical form and ja_JP in its short one. zh_Hans_CN finds nothing: its
  // script is not dropped to reach zh_CN, and zh is not in the set.
  const struct {
    const char* name;
    std::optional<QString> expected;
  } cases[] = {
      {"ja", "ja"},
      {"ja_JP", "ja"},
      {"en-us", "en"},
      {"zh_CN", "zh_CN"},
      {"zh-cn", "zh_CN"},
      {"zh", std::nullopt},
      {"zh_Hans_CN", std::nullopt},
      {"de_DE", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(verifiedLocaleName(QString::fromUtf8(c.name), inTables), c.expected) << c.name;

  const auto hebrewOnly = [](const QString& name) { return name == u"he"; };
  EXPECT_EQ(verifiedLocaleName("iw_IL", hebrewOnly), QString("he"));  // twin of the short form
  const auto fallbackOnly = [](const QString& name) { return name == u"fallback"; };
  // The word "fallback" is itself a candidate, even for an unknown language.
  EXPECT_EQ(verifiedLocaleName("xx", fallbackOnly), QString("fallback"));
}

TEST(LocaleNames, NameOfLocale) {
  // The braces run language, script, country, so a country without a script needs nullopt between.
  const struct {
    AppLocale locale;
    const char* expected;
  } cases[] = {
      {{"en", std::nullopt, std::nullopt}, "en"},
      {{"zh", std::nullopt, "CN"}, "zh_CN"},
      {{"zh", std::nullopt, ""}, "zh"},  // an empty country code leaves the language alone
      {{"zh", "Hans", "CN"}, "zh_Hans_CN"},
  };
  for (const auto& c : cases) EXPECT_EQ(localeNameOf(c.locale), QString(c.expected));
}

TEST(LocaleNames, LocaleFromQLocale) {
  EXPECT_EQ(AppLocale::fromQLocale(QLocale(QLocale::Japanese, QLocale::Japan)),
            (AppLocale{"ja", std::nullopt, "JP"}));
  // Only the language is compared, as QLocale picks a territory itself when given AnyTerritory.
  EXPECT_EQ(AppLocale::fromQLocale(QLocale(QLocale::Russian, QLocale::AnyTerritory)).languageCode,
            "ru");
  EXPECT_EQ(AppLocale::fromQLocale(QLocale::c()).toString(), "C");
}

}  // namespace
