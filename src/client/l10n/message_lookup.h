#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <stdexcept>

#include "l10n/plural_rules.h"

// One entry of a message table: a fixed text, a text with arguments (written "{0}", "{1}" ... in
// the pattern), or the plural forms of a count (each a pattern with "{0}" where the count goes).
struct Message {
  enum class Kind { Plain, Argument, Plural };

  Kind kind = Kind::Plain;
  QString text;       // Plain: the text. Argument: the pattern (it holds "{0}").
  PluralForms forms;  // Plural: the pattern of each form.

  // The finished text for a text argument (a plain message ignores it).
  [[nodiscard]] QString format(const QString& argument) const;
  // The finished text for text arguments: "{n}" takes the n-th, each inserted as it is (a
  // "{1}" inside an argument stays as it is); a place with no argument stays as written.
  [[nodiscard]] QString format(const QStringList& arguments) const;
  // The finished text for a count: a plural message picks its form by `pluralLocale`'s rules;
  // the count is written in plain decimal digits.
  [[nodiscard]] QString formatCount(qint64 count, QStringView pluralLocale) const;

  bool operator==(const Message&) const = default;
};

class MessageTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message table of one locale, read from its data file (l10n/data/<locale>.json: one
// object whose members are the keys in catalogue order; a value is a text, or an object of
// plural forms "zero", "one", "two", "few", "many" and the required "other").
class MessageLookup {
 public:
  // The locales that have a table, in the order the client lists them.
  [[nodiscard]] static const QStringList& availableLocales();

  // The table of exactly "en", "ja", "ru" or "zh_CN", built from its data file the first time it
  // is asked for and kept for the life of the process; null for any other name.
  [[nodiscard]] static const MessageLookup* findExact(QStringView localeName);

  // Reads a table from the text of its data file; throws MessageTableError naming the fault.
  [[nodiscard]] static MessageLookup fromJson(const QString& localeName, const QByteArray& json);

  // The raw data file of a locale, as compiled into the program; empty when there is none.
  [[nodiscard]] static QByteArray dataFile(QStringView localeName);

  [[nodiscard]] const QString& localeName() const { return localeName_; }
  // The entry of a key; null when the table does not hold it.
  [[nodiscard]] const Message* message(QStringView key) const;
  // Every key, in the order of the data file.
  [[nodiscard]] const QStringList& keys() const { return keys_; }

 private:
  // The table of a locale that has one, built once; a table whose data file cannot be read
  // stays empty (so lookups fall back to English) and the fault is logged.
  static const MessageLookup& builtIn(qsizetype index);

  QString localeName_;
  QStringList keys_;
  QHash<QString, Message> messages_;
};
