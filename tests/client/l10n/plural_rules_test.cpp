#include "l10n/plural_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(PluralRules, RussianCategories) {
  const struct {
    PluralCategory category;
    std::initializer_list<qint64> counts;
  } cases[] = {
      {PluralCategory::One, {1, 21, 31, 101}},
      {PluralCategory::Few, {2, 3, 4, 22, 24, 104}},
      {PluralCategory::Many, {0, 5, 11, 12, 13, 14, 20, 25, 111, 112}},
  };
  for (const auto& c : cases)
    for (const qint64 n : c.counts) {
      EXPECT_EQ(pluralCategory(u"ru", n), c.category) << n;
      EXPECT_EQ(pluralCategory(u"ru_RU", n), c.category) << n;  // found through the short form
    }
}

TEST(PluralRules, OtherLanguages) {
  EXPECT_EQ(pluralCategory(u"en", 1), PluralCategory::One);
  EXPECT_EQ(pluralCategory(u"en_US", 21), PluralCategory::Other);
  for (const auto locale : {u"ja", u"ja_JP", u"zh_CN", u"de_DE", u"uk"}) {
    EXPECT_EQ(pluralCategory(locale, 1), PluralCategory::Other);
    EXPECT_EQ(pluralCategory(locale, 21), PluralCategory::Other);
  }
}

TEST(PluralRules, FormChoiceFallsBackToOther) {
  const PluralForms englishLike{
      .zero = {}, .one = "one", .two = {}, .few = {}, .many = {}, .other = "other"};
  // Russian asks for few and many, which these forms lack.
  EXPECT_EQ(choosePluralForm(englishLike, 3, u"ru"), "other");
  EXPECT_EQ(choosePluralForm(englishLike, 5, u"ru"), "other");
  // 21 is "one" in Russian: the one form is chosen by category too.
  EXPECT_EQ(choosePluralForm(englishLike, 21, u"ru"), "one");
  EXPECT_EQ(choosePluralForm(englishLike, 21, u"de_DE"), "other");

  const PluralForms exact{
      .zero = "zero", .one = "one", .two = {}, .few = "few", .many = {}, .other = "other"};
  EXPECT_EQ(choosePluralForm(exact, 0, u"ja"), "zero");  // an exact 0 takes the zero form
  EXPECT_EQ(choosePluralForm(exact, 1, u"ja"), "one");   // an exact 1 takes the one form
  EXPECT_EQ(choosePluralForm(exact, 2, u"ja"), "other");
  EXPECT_EQ(choosePluralForm(exact, 2, u"ru"), "few");
  EXPECT_EQ(choosePluralForm(exact, 0, u"ru"), "zero");
}

}  // namespace
