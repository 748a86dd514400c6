#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class MessageLookup;

// The process-wide state of the message catalogue: the current locale name and the registry of
// loaded tables. Tables and the registry only grow. Used on the user-interface thread only.
class MessageCatalog {
 public:
  // The one catalogue the client's texts come from.
  [[nodiscard]] static MessageCatalog& instance();

  // The current locale name; "en_US" while none was set (the first read stores it).
  [[nodiscard]] QString currentLocale();
  void setCurrentLocale(const QString& localeName);

  // Makes the table of a locale name available: the name is matched against the locales that
  // have a table (exactly, then by its canonical and short forms); on a match its table is
  // registered under the matched name and that name's canonical form. False when no table
  // matches, and nothing is registered then.
  bool initializeMessages(const QString& localeName);

  // The table for the current locale name, matched against the registry the same way; null
  // when none is registered for it (then texts fall back to English).
  [[nodiscard]] const MessageLookup* currentTable();

  // Registered names in the order they were registered; empty before the first registration.
  [[nodiscard]] QStringList registeredLocales() const { return registeredOrder_; }

 private:
  std::optional<QString> currentLocale_;
  std::optional<QHash<QString, const MessageLookup*>> registry_;
  QStringList registeredOrder_;
  // The current table as last resolved; cleared when the name or the registry changes.
  std::optional<const MessageLookup*> resolvedTable_;
};
