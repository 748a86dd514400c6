/*
 * Checks a catalog that starts empty and is filled by name. initializeMessages registers the table
 * that matches the name asked for, or returns false; currentTable then finds the table for the
 * current locale, but only among those registered. Each test builds its own catalog, so the shared
 * one plays no part.
 */
#include "l10n/message_catalog.h"

#include <gtest/gtest.h>

#include "l10n/message_lookup.h"

namespace {

TEST(MessageCatalog, BeforeAnyRegistrationNothingIsFound) {
  MessageCatalog catalog;
  EXPECT_EQ(catalog.currentTable(), nullptr);
  EXPECT_EQ(catalog.currentLocale(), "en_US");  // read while unset
  EXPECT_TRUE(catalog.registeredLocales().isEmpty());
}

TEST(MessageCatalog, UnsupportedNamesRegisterNothing) {
  MessageCatalog catalog;
  for (const char* name : {"de_DE", "zh", "zh_Hans_CN", "zh_TW", ""})
    EXPECT_FALSE(catalog.initializeMessages(name)) << name;
  EXPECT_TRUE(catalog.registeredLocales().isEmpty());
}

TEST(MessageCatalog, RegistersUnderTheMatchedName) {
  MessageCatalog catalog;
  EXPECT_TRUE(catalog.initializeMessages("ja_JP"));
  EXPECT_TRUE(catalog.initializeMessages("en_US"));
  EXPECT_TRUE(catalog.initializeMessages("zh_CN"));
  EXPECT_EQ(catalog.registeredLocales(), (QStringList{"ja", "en", "zh_CN"}));
  EXPECT_TRUE(catalog.initializeMessages("ja"));  // already there: nothing new
  EXPECT_EQ(catalog.registeredLocales().size(), 3);

  // Tables are compared by address: the catalog hands out the very object findExact gives, and
  // ja_JP must reach the one registered as ja.
  const struct {
    const char* current;
    const MessageLookup* table;
  } cases[] = {
      {"ja_JP", MessageLookup::findExact(u"ja")},
      {"en_US", MessageLookup::findExact(u"en")},
      {"zh_CN", MessageLookup::findExact(u"zh_CN")},
      {"ru", nullptr},  // has a table, but it was never registered here
      {"de_DE", nullptr},
  };
  for (const auto& c : cases) {
    catalog.setCurrentLocale(c.current);
    EXPECT_EQ(catalog.currentTable(), c.table) << c.current;
  }
}

}  // namespace
