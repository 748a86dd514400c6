#pragma once

// Small builders shared by the account pages: labels and icons in account
// colours, a centred spinner, a scrolling column of limited width, and
// emptying a list's layout before it is filled again.

#include <QString>
#include <functional>

#include "account_widgets/auth_parts.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/account_page_metrics.h"

class IconWidget;
class QVBoxLayout;
class QWidget;
class ThemedLabel;

namespace account_layout {

[[nodiscard]] ThemedLabel* text(const QString& value, TextRole role, AppColorRole color, bool bold = false);
[[nodiscard]] IconWidget* icon(const QString& name, int size, AppColorRole color);
// A spinner in the middle of the room it gets.
[[nodiscard]] QWidget* centredSpinner();
// The same with a muted `line` under it, `gap` below the spinner.
[[nodiscard]] QWidget* centredSpinner(const QString& line, int gap = metrics::kAccountPageGap);
// An empty page: a large faint icon over a muted line, in the middle of the room it gets.
[[nodiscard]] QWidget* emptyState(const QString& iconName, const QString& line);
// `column` at most the page's width, centred, in a scroll view with `inset` around it.
[[nodiscard]] CommonScrollView* scrolling(QWidget* column, int inset = metrics::kAccountPageInset);
// Deletes every item of `layout` and its widget.
void clear(QVBoxLayout* layout);

// A page's notices as snackbars over `owner`'s window, while `owner` lives and
// its session lasts (AccountDialogs::notify).
[[nodiscard]] std::function<void(const QString&, SnackbarTone)> snackbars(QWidget* owner);
// `steps` with the snackbars of `owner` where they bring no notice of their own.
template <class Steps>
[[nodiscard]] Steps withSnackbars(Steps steps, QWidget* owner) {
  if (!steps.notify) steps.notify = snackbars(owner);
  return steps;
}

}  // namespace account_layout
