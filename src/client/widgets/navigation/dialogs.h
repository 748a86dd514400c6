#pragma once

// The routes that pages open:
//
//   auto value = co_await showCommonDialog<QString>(this, new CommonDialog(...));   // none when dismissed
//   auto ok = co_await showMessageDialog(this, text);                              // true, false or none
//   auto saved = co_await BaseNavigator::push<bool>(this, new EditorPage(...));
//
// `context` is any widget inside the navigator. Without a navigator the widget
// given is deleted and the result is none.

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/app_state.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

// The transition of a pushed page in a layout: shared axis on mobile, fade otherwise.
[[nodiscard]] PageTransition pageTransitionFor(ViewMode mode);
// Fade-and-scale modal: 150 ms in, 75 ms out, black barrier at 38 % that
// dismisses, and the common blur behind when `filter` is on.
[[nodiscard]] ModalOptions commonDialogOptions(bool filter = true);

template <class T>
QCoro::Task<std::optional<T>> showCommonDialog(QWidget* context, QWidget* dialog, bool filter = true) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    delete dialog;
    co_return std::nullopt;
  }
  co_return co_await navigator->showModal<T>(dialog, commonDialogOptions(filter));
}

// The dialog frame with a title ("tip" when empty), the message as selectable
// text in a box 300 wide and at most 200 high, Cancel (when it can be
// cancelled; false) and Confirm (true). None when dismissed. The message is in
// the dialog's body style unless another text style is given. A dialog that
// is not `dismissible` ends only through its buttons: neither a tap outside nor
// a back request closes it.
QCoro::Task<std::optional<bool>> showMessageDialog(QWidget* context, const QString& message, QString title = {},
                                                   bool cancelable = true,
                                                   TextRole messageStyle = TextRole::bodyMedium,
                                                   bool dismissible = true);

// A question whose confirming action destroys something (deletes, resets,
// clears): as showMessageDialog with Cancel and Confirm, but it opens on
// Cancel, the action that Return then presses.
QCoro::Task<std::optional<bool>> showDestructiveQuestion(QWidget* context, const QString& message, QString title = {});

// A question with two named answers, `cancel` (false) and `confirm` (true),
// that opens on `confirm`, the answer that loses nothing; only its buttons
// end it (neither a tap outside nor a back request).
QCoro::Task<std::optional<bool>> showChoiceQuestion(QWidget* context, const QString& message, QString title,
                                                    QString confirm, QString cancel);

namespace BaseNavigator {

// Pushes `page`: the barrier cannot dismiss it; its transition follows the
// layout of the navigator's width.
template <class T>
QCoro::Task<std::optional<T>> push(QWidget* context, QWidget* page) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    delete page;
    co_return std::nullopt;
  }
  co_return co_await navigator->push<T>(page, pageTransitionFor(AppStateExt::viewMode(navigator->width())));
}

}  // namespace BaseNavigator
