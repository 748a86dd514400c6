#pragma once

// What the scripts page decides about one script in the editor, apart from
// its screens: the new script's text, the candidate to store, the name check
// and whether closing must ask first.

#include <QString>
#include <optional>
#include <vector>

#include "models/script.h"

namespace ScriptEditing {

// The text a new script starts with.
[[nodiscard]] QString newScriptTemplate();

// The stored script with the editor's title and text, keeping its id; a new
// script (with a fresh id) when there is none.
[[nodiscard]] Script candidate(const std::optional<Script>& stored, const QString& title, const QString& text);

// The name dialog's check: empty, or a label another script already has (the
// stored script may keep its own).
[[nodiscard]] std::optional<QString> nameError(const QString& value, const std::optional<Script>& stored,
                                               const std::vector<Script>& scripts);

// Closing asks first when the text or the title differ from those the editor
// opened with: a rename alone is a change too.
[[nodiscard]] bool hasChanges(const QString& title, const QString& text, const QString& initialTitle,
                              const QString& initialText);

}  // namespace ScriptEditing
