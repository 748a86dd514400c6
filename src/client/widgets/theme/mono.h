#pragma once

// The monospace text of rule lines and code: the theme's style of a role in
// the "JetBrains Mono" family.

#include <QFont>

#include "widgets/theme/theme.h"

inline constexpr const char* kMonoFamily = "JetBrains Mono";

[[nodiscard]] inline QFont monoFont(TextRole role) {
  QFont font = theme().font(role);
  font.setFamilies({QString::fromLatin1(kMonoFamily)});
  return font;
}
