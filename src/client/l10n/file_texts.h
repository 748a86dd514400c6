#pragma once

// Texts about a file the user picked, in the current language.

#include <QString>

namespace file_texts {

// A picked file that is no text (not UTF-8, or holding NUL characters); `file`
// is its name (cut to a readable length).
[[nodiscard]] QString importFileNotText(const QString& file);
// Nothing was imported into the editor, for `reason` (a clause of reason_texts).
[[nodiscard]] QString importFailed(const QString& reason);

}  // namespace file_texts
