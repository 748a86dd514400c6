#pragma once

// A plain label whose font and colour follow the theme for its lifetime.
//
//   auto* desc = themedLabel(l10n.standardModeDesc(), TextRole::bodySmall,
//                            [](const ColorScheme& s) { return s.onSurfaceVariant; });

#include <QColor>
#include <QLabel>
#include <functional>

#include "widgets/theme/theme.h"

using SchemeColor = std::function<QColor(const ColorScheme&)>;

[[nodiscard]] QLabel* themedLabel(const QString& text, TextRole role, SchemeColor color, bool wrap = true,
                                  QWidget* parent = nullptr);
