/*
 * Decides from the selection, the text and the read-only flag which entries a text menu offers,
 * and gives each entry its localized label.
 */
#include "pages/editor/text_menu.h"

#include "l10n/app_localizations.h"

std::vector<TextMenuAction> textMenuEntries(const QString& selectedText, const QString& text, bool readOnly) {
  const bool selected = !selectedText.isEmpty();
  std::vector<TextMenuAction> entries;
  if (selected) entries.push_back(TextMenuAction::copy);
  if (!readOnly) entries.push_back(TextMenuAction::paste);
  if (selected && !readOnly) entries.push_back(TextMenuAction::cut);
  // Comparing lengths is enough, as a selection as long as the text is the whole text: 4 of 5
  // units keeps the entry.
  if (selected && selectedText.size() != text.size()) entries.push_back(TextMenuAction::selectAll);
  return entries;
}

QString textMenuLabel(TextMenuAction action) {
  const auto& texts = AppLocalizations::current();
  switch (action) {
    case TextMenuAction::copy:
      return texts.copy();
    case TextMenuAction::paste:
      return texts.paste();
    case TextMenuAction::cut:
      return texts.cut();
    case TextMenuAction::selectAll:
      return texts.selectAll();
  }
  return {};
}
