#pragma once

// Small builders shared by the account pages: labels and icons in account
// colours, a centred spinner, a scrolling column of limited width, and
// emptying a list's layout before it is filled again.

#include <QString>

#include "accel/widgets/auth_parts.h"

class IconWidget;
class QVBoxLayout;
class QWidget;
class ThemedLabel;

namespace account_layout {

[[nodiscard]] ThemedLabel* text(const QString& value, TextRole role, AppColorRole color, bool bold = false);
[[nodiscard]] IconWidget* icon(const QString& name, int size, AppColorRole color);
// A spinner in the middle of the room it gets.
[[nodiscard]] QWidget* centredSpinner();
// `column` at most 720 wide, centred, in a scroll view with a margin of 16.
[[nodiscard]] QWidget* scrolling(QWidget* column);
// Deletes every item of `layout` and its widget.
void clear(QVBoxLayout* layout);

}  // namespace account_layout
