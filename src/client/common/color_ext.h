#pragma once

#include <QColor>
#include <QString>

// Colour helpers that need no theme; the theme-bound ones live with the theme.
namespace ColorExtension {

// The colour with a new alpha.
[[nodiscard]] QColor opacity0(const QColor& color);
[[nodiscard]] QColor opacity10(const QColor& color);  // alpha 15
[[nodiscard]] QColor opacity15(const QColor& color);  // 38
[[nodiscard]] QColor opacity30(const QColor& color);  // 77
[[nodiscard]] QColor opacity38(const QColor& color);  // 97
[[nodiscard]] QColor opacity50(const QColor& color);  // 128
[[nodiscard]] QColor opacity60(const QColor& color);  // 153
[[nodiscard]] QColor opacity80(const QColor& color);  // 204

// "#RRGGBB" in upper case, alpha left out.
[[nodiscard]] QString hex(const QColor& color);

// The HSL lightness lowered by percent / 100 (clamped to 0..1); unchanged below
// 1, black above 100.
[[nodiscard]] QColor darken(const QColor& color, int percent = 10);

// Mixed linearly by `fraction` toward white (dark theme) or black (light theme).
[[nodiscard]] QColor blendDarken(const QColor& color, bool darkTheme, double fraction);

}  // namespace ColorExtension
