/*
 * Keeps the registry of loaded message tables and resolves the current locale name to one of them.
 * initializeMessages fills the registry, setCurrentLocale only changes the name, and currentTable
 * joins the two, caching its answer until either side changes. Showing a new language therefore
 * needs both calls, in either order.
 */
#include "l10n/message_catalog.h"

#include "l10n/locale_names.h"
#include "l10n/message_lookup.h"

namespace {

const QString kDefaultLocale = QStringLiteral("en_US");

// A table for a name that verifies against the built-in tables, or null.
const MessageLookup* findGeneratedMessagesFor(const QString& localeName) {
  const auto verified = verifiedLocaleName(
      localeName, [](const QString& name) { return MessageLookup::findExact(name) != nullptr; });
  return verified ? MessageLookup::findExact(*verified) : nullptr;
}

}  // namespace

MessageCatalog& MessageCatalog::instance() {
  static MessageCatalog catalog;
  return catalog;
}

QString MessageCatalog::currentLocale() {
  if (!currentLocale_) currentLocale_ = kDefaultLocale;
  return *currentLocale_;
}

void MessageCatalog::setCurrentLocale(const QString& localeName) {
  if (currentLocale_ == localeName) return;
  currentLocale_ = localeName;
  resolvedTable_.reset();
}

bool MessageCatalog::initializeMessages(const QString& localeName) {
  // Tests names only, so an unsupported locale costs no table load: "zh_TW" yields "zh_TW", "zh"
  // and "fallback", none of them listed, and the result is false.
  const auto verified = verifiedLocaleName(localeName, [](const QString& name) {
    return MessageLookup::availableLocales().contains(name);
  });
  if (!verified) return false;
  if (!registry_) registry_.emplace();
  if (registry_->contains(*verified)) return true;
  const QString canonical = canonicalizedLocaleName(*verified);
  if (const MessageLookup* table = findGeneratedMessagesFor(canonical)) {
    for (const QString& name : {*verified, canonical}) {
      // Both names can be equal, as for "ru"; skipping the second keeps registeredOrder_ free of
      // duplicates.
      if (registry_->contains(name)) continue;
      registry_->insert(name, table);
      registeredOrder_.append(name);
    }
    // currentTable may have cached a miss for the current name, which this table could now answer.
    resolvedTable_.reset();
  }
  return true;
}

const MessageLookup* MessageCatalog::currentTable() {
  // An engaged optional holding null is a remembered miss, so a locale without a table is not
  // searched again for each text.
  if (resolvedTable_) return *resolvedTable_;
  const MessageLookup* table = nullptr;
  if (registry_) {
    const auto verified = verifiedLocaleName(
        currentLocale(), [this](const QString& name) { return registry_->contains(name); });
    table = registry_->value(verified.value_or(currentLocale()), nullptr);
  }
  resolvedTable_ = table;
  return table;
}
