/*
 * Checks the message tables of four locales against the data files they are read from. Small
 * faulty JSON texts go straight to MessageLookup::fromJson and must throw a MessageTableError,
 * while the real files come from dataFile and are compared with the tables findExact gives. The
 * English table is the yardstick for the rest: its keys, their order and the kind of each entry
 * are what the other tables must match. Tests that walk the English keys and dereference the entry
 * another table has for each rely on the tables holding the same keys, which one test here checks
 * by itself.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "l10n/message_getters.h"
#include "l10n/message_lookup.h"

namespace {

const QStringList kLocales{"en", "ja", "ru", "zh_CN"};

const MessageLookup& table(const QString& locale) {
  const MessageLookup* found = MessageLookup::findExact(locale);
  EXPECT_NE(found, nullptr) << locale.toStdString();
  return *found;
}

const MessageLookup& english() {
  return table("en");
}

// Top-level keys of a data file as written, duplicates included.
std::vector<std::string> writtenKeys(const QByteArray& file) {
  std::vector<std::string> keys;
  // The parser reports the keys of the outermost object at depth 1 and those inside a plural entry
  // at depth 2, so for {"a": {"one": "x"}} only "a" is kept. Returning true keeps each value in
  // the document.
  const auto record = [&keys](int depth, nlohmann::json::parse_event_t event,
                              nlohmann::json& parsed) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::key)
      keys.push_back(parsed.get<std::string>());
    return true;
  };
  // Only the callback's side effect is wanted: the finished document has merged duplicate keys,
  // while the callback sees each as it is read.
  [[maybe_unused]] const auto document =
      nlohmann::json::parse(file.constData(), file.constData() + file.size(), record);
  return keys;
}

TEST(MessageTables, EveryDataFileReadsWithoutFault) {
  for (const QString& locale : kLocales) {
    const QByteArray file = MessageLookup::dataFile(locale);
    ASSERT_FALSE(file.isEmpty()) << locale.toStdString();
    EXPECT_NO_THROW((void)MessageLookup::fromJson(locale, file)) << locale.toStdString();
    EXPECT_EQ(table(locale).localeName(), locale);
  }
}

TEST(MessageTables, FaultyDataIsRejected) {
  const char* faulty[] = {
      "[]",                                     // not an object
      R"({"a": 1})",                            // not a text
      R"({"a": {"one": "x"}})",                 // plural forms without "other"
      R"({"a": {"other": "x", "some": "y"}})",  // unknown plural form
      R"({"a": "x",)",                          // broken JSON
  };
  for (const char* json : faulty)
    EXPECT_THROW((void)MessageLookup::fromJson("xx", QByteArray(json)), MessageTableError) << json;
}

// The fault each text is named by, or none: the first fault in file order
// counts only once the whole text has parsed, and a key or plural form written
// twice keeps its first place and its last value.
TEST(MessageTables, FaultsAreNamedAsInTheWholeDocument) {
  // A null second member marks a text that must read without fault. {"a": 1, "a": "x"} passes
  // because the number is replaced by a text; with the value 2 written last, the same key is
  // refused.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "expected an object of messages, got array"},
      {R"("x")", "expected an object of messages, got string"},
      {R"({"a": 1})", "a: expected a text, got number"},
      {R"({"a": "x", "b": [1, {"c": 2}]})", "b: expected a text, got array"},
      {R"({"a": null, "b": true})", "a: expected a text, got null"},
      {R"({"a": {"one": "x"}})", R"(a: plural forms lack "other")"},
      {R"({"a": {"some": 1, "other": "x"}})", "a.some: unknown plural form"},
      {R"({"a": {"one": {"x": "y"}, "other": "x"}})", "a.one: expected a text, got object"},
      {R"({"a": {"one": [], "other": "x"}})", "a.one: expected a text, got array"},
      {R"({"a": 1, "b": "x",)", "invalid JSON at byte "},
      {R"({"a": "x"} "b")", "invalid JSON at byte "},
      {"", "invalid JSON at byte "},
      {R"({"a": 1, "a": "x"})", nullptr},
      {R"({"a": {"one": 1, "other": "x", "one": "y"}})", nullptr},
      {R"({"a": {"one": "y", "other": "x"}, "a": 2})", "a: expected a text, got number"},
  };
  for (const auto& [json, fault] : cases) {
    // Stays empty when nothing is thrown, which is what the cases without a fault expect.
    std::string named;
    try {
      (void)MessageLookup::fromJson("xx", QByteArray(json));
    } catch (const MessageTableError& e) {
      named = e.what();
    }
    // Only the start is compared, because a syntax fault goes on with a byte position after the
    // words listed here.
    if (fault) {
      EXPECT_EQ(named.substr(0, std::string(fault).size()), fault) << json;
    } else {
      EXPECT_EQ(named, "") << json;
    }
  }
  // The second "b" brings "{0}", so the entry turns from Plain to Argument yet stays ahead of "a".
  // The number first given for "one" is replaced by "y" and leaves no fault.
  const auto twice = MessageLookup::fromJson("xx", R"({"b": "1", "a": {"one": 1, "other": "{0} x", "one": "y"}, "b": "{0}"})");
  EXPECT_EQ(twice.keys(), (QStringList{"b", "a"}));
  EXPECT_EQ(*twice.message(u"b"), (Message{Message::Kind::Argument, "{0}", {}}));
  // The forms stand in the order zero, one, two, few, many, other, so "y" is the second and "{0}
  // x" the last.
  EXPECT_EQ(*twice.message(u"a"), (Message{Message::Kind::Plural, {}, PluralForms{{}, "y", {}, {}, {}, "{0} x"}}));
}

// Every data file reads into what its whole document holds: the keys in file
// order and each text, argument sentence or set of plural forms.
TEST(MessageTables, TablesHoldTheirDocumentsEntries) {
  for (const QString& locale : kLocales) {
    const QByteArray file = MessageLookup::dataFile(locale);
    // ordered_json keeps the keys as the file has them; plain nlohmann::json sorts them, and the
    // comparison of key order below would then say nothing about the file.
    const auto document = nlohmann::ordered_json::parse(file.constData(), file.constData() + file.size());
    const MessageLookup& read = table(locale);
    QStringList keys;
    for (const auto& [key, value] : document.items()) {
      const QString name = QString::fromStdString(key);
      keys << name;
      const Message* message = read.message(name);
      ASSERT_NE(message, nullptr) << key;
      const auto where = locale.toStdString() + "." + key;
      if (value.is_string()) {
        const auto text = QString::fromStdString(value.get<std::string>());
        // The kind follows from the text alone: "{0}" anywhere in it makes an Argument.
        EXPECT_EQ(message->kind, text.contains(u"{0}") ? Message::Kind::Argument : Message::Kind::Plain) << where;
        EXPECT_EQ(message->text, text) << where;
        continue;
      }
      EXPECT_EQ(message->kind, Message::Kind::Plural) << where;
      // A form the file leaves out must be nullopt, not an empty text. "other" is dereferenced
      // below because fromJson refuses plural forms without it.
      const auto form = [&value](const char* name) -> std::optional<QString> {
        if (!value.contains(name)) return std::nullopt;
        return QString::fromStdString(value[name].get<std::string>());
      };
      EXPECT_EQ(message->forms, (PluralForms{form("zero"), form("one"), form("two"), form("few"), form("many"),
                                             *form("other")}))
          << where;
    }
    EXPECT_EQ(read.keys(), keys) << locale.toStdString();
  }
}

TEST(MessageTables, EnglishKeysAreUniqueAndInCharacterCodeOrder) {
  // Each neighbouring pair must be strictly ascending, which rules out equal keys as well as wrong
  // order.
  const QStringList& keys = english().keys();
  for (qsizetype i = 1; i < keys.size(); ++i)
    EXPECT_LT(QString::compare(keys[i - 1], keys[i], Qt::CaseSensitive), 0)
        << keys[i - 1].toStdString() << " before " << keys[i].toStdString();
  // Capitals before "_" before small letters.
  EXPECT_LT(keys.indexOf("addRule"), keys.indexOf("addedOriginRules"));
  // A key that is the start of another comes first; below, "action_view" precedes "add" because
  // "c" comes before "d" at the second letter.
  EXPECT_LT(keys.indexOf("action"), keys.indexOf("action_mode"));
  EXPECT_LT(keys.indexOf("action_view"), keys.indexOf("add"));
}

TEST(MessageTables, EveryTableHoldsTheEnglishKeysInTheSameOrder) {
  for (const QString& locale : kLocales) {
    EXPECT_EQ(table(locale).keys(), english().keys()) << locale.toStdString();
    // A key written twice would be merged by the reader and hide from the check above.
    const auto written = writtenKeys(MessageLookup::dataFile(locale));
    EXPECT_EQ(static_cast<qsizetype>(written.size()), table(locale).keys().size())
        << locale.toStdString() << " has a duplicate key";
  }
}

// A Plain English entry must be Plain everywhere. An English Plural may be a single Argument
// sentence in another table, provided that sentence holds "{0}" exactly once.
TEST(MessageTables, EntryKindsAgreeWithEnglish) {
  int withArgument = 0;
  for (const QString& key : english().keys()) {
    const Message& en = *english().message(key);
    if (en.kind != Message::Kind::Plain) ++withArgument;
    for (const QString& locale : kLocales) {
      const Message& message = *table(locale).message(key);
      const auto where = (locale + "." + key).toStdString();
      if (en.kind == Message::Kind::Plain) {
        EXPECT_EQ(message.kind, Message::Kind::Plain) << where;
        // Catches places such as "{1}", which leave an entry Plain because only "{0}" makes it an
        // Argument.
        EXPECT_FALSE(message.text.contains(u'{') || message.text.contains(u'}')) << where;
      } else if (message.kind == Message::Kind::Argument) {
        EXPECT_EQ(message.text.count(u"{0}"), 1) << where;
      } else {
        ASSERT_EQ(message.kind, Message::Kind::Plural) << where;
        // A sentence holds its count; a unit written after a number does not.
        EXPECT_EQ(message.forms.other.count(u"{0}"), en.forms.other.count(u"{0}")) << where;
        EXPECT_LE(en.forms.other.count(u"{0}"), 1) << where;
      }
    }
  }
  // Counts the English Argument and Plural entries together, so this figure must change with the
  // data when one is added or removed.
  EXPECT_EQ(withArgument, 93);
}

TEST(MessageTables, EveryGetterKeyIsAPlainEnglishText) {
// The getter list expands this once for each of its entries. The null check is an ASSERT because
// the next line dereferences the same lookup.
#define NORVALE_L10N_CHECK_KEY(getter, key)                          \
  ASSERT_NE(english().message(QStringLiteral(key)), nullptr) << key; \
  EXPECT_EQ(english().message(QStringLiteral(key))->kind, Message::Kind::Plain) << key;
  NORVALE_L10N_GETTERS(NORVALE_L10N_CHECK_KEY)
#undef NORVALE_L10N_CHECK_KEY
}

// Equal pointers show that a second lookup gives the same table. findExact does not shorten
// "ja_JP" to "ja" or widen "zh" to "zh_CN", unlike pluralCategory, which finds "ru_RU" through its
// short form.
TEST(MessageTables, TablesAreBuiltOnce) {
  EXPECT_EQ(MessageLookup::findExact(u"ru"), MessageLookup::findExact(u"ru"));
  EXPECT_EQ(MessageLookup::findExact(u"ja_JP"), nullptr);
  EXPECT_EQ(MessageLookup::findExact(u"zh"), nullptr);
}

TEST(MessageTables, OnlyTheDataCollectionNoticeHoldsLineBreaks) {
  for (const QString& locale : kLocales)
    for (const QString& key : english().keys()) {
      const Message& message = *table(locale).message(key);
      const qsizetype breaks = message.text.count(u'\n');
      // The notice must have exactly two breaks, so three lines, in each locale.
      EXPECT_EQ(breaks, key == u"dataCollectionContent" ? 2 : 0)
          << (locale + "." + key).toStdString();
    }
}

}  // namespace
