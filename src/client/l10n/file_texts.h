#pragma once

// Texts about a file the user picked, in the current language.

#include <QString>

namespace file_texts {

// A picked file that is no text (not UTF-8, or holding NUL characters); `file` is its name.
[[nodiscard]] QString importFileNotText(const QString& file);

}  // namespace file_texts
