#pragma once

// The entries of the editor's selection toolbar, apart from its widget.

#include <QString>
#include <vector>

enum class TextMenuAction { copy, paste, cut, selectAll };

// In order: copy with a selection; paste unless read-only; cut with a selection
// unless read-only; select all with a selection that is not the whole text.
[[nodiscard]] std::vector<TextMenuAction> textMenuEntries(const QString& selectedText, const QString& text,
                                                          bool readOnly);
// The entry's label ("Copy", "Paste", "Cut", "Select all").
[[nodiscard]] QString textMenuLabel(TextMenuAction action);
