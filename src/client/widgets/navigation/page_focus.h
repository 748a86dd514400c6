#pragma once

// Where the keyboard goes when a page shows in place of another: a pushed
// page (the navigator), a screen's modes and an account page's states (a stack
// of pages) take it into their first field, as a person typing right after a
// page opens expects.

#include <qnamespace.h>

#include <initializer_list>

class QStackedLayout;
class QWidget;

// The first field of `page` in tab order: a widget that takes typed text and
// Tab focus, shown and enabled; null when it has none.
[[nodiscard]] QWidget* firstField(QWidget* page);

// A page just shown takes the keyboard focus: its first field, else the page
// itself. A page that focused a widget of its own keeps it; a page under a
// layer (Navigator::isCovered) leaves it to the layer.
void focusShownPage(QWidget* page);

// Gives `part` the keyboard unless a layer lies over it (Navigator::isCovered):
// a step that ends by itself (a code sent, a screen that came) never takes
// the keyboard from an open dialog.
void focusUnlessCovered(QWidget* part, Qt::FocusReason reason = Qt::OtherFocusReason);

// How a stack's page shown in place of another takes the keyboard.
enum class StackFocus {
  // As a pushed page: its first field, else the page (the user asked for it).
  asPush,
  // Its first field, only when the focus was on the page that left, elsewhere
  // in the route that holds the stack, or nowhere (the page changed by itself).
  ifWithin,
};

// Shows the page `index` of `stack`, which takes the keyboard as `focus` says.
void showStackPage(QStackedLayout* stack, int index, StackFocus focus);

// Marks `part` as where the keyboard starts in a dialog that has no field and
// no default action (the current choice of a list of options).
void markFocusStart(QWidget* part);
[[nodiscard]] bool isFocusStart(const QWidget* part);

// Whether Tab may stop at `widget` inside `within`, as the toolkit's own walk decides.
[[nodiscard]] bool isTabStop(const QWidget* widget, const QWidget* within);

// Where the keyboard starts in `content` without a field or a default action:
// the stop it marked as its start, else its first stop; null when it has none.
[[nodiscard]] QWidget* focusStartOf(QWidget* content);

// Whether the keyboard is on `page` or inside it.
[[nodiscard]] bool holdsKeyboard(const QWidget* page);

// After a change to `page` that may have hidden the part holding the keyboard
// (an emptied list, a selection's buttons), for a page that held it before:
// where the keyboard left the page or stands on a part that is no Tab stop
// now, it goes to the first of `targets` that shows.
//
//   const bool here = holdsKeyboard(this);
//   list_->setVisible(!rules.empty());
//   if (here) keepKeyboard(this, {list_, add_});
void keepKeyboard(QWidget* page, std::initializer_list<QWidget*> targets);
