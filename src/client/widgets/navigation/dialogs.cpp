/*
 * Builds the question dialogs and supplies the modal options and page transition for opening
 * routes. The public question functions differ in the arguments they hand to showQuestion(), which
 * assembles the text and buttons and opens the dialog. A button click pops the dialog's route with
 * true or false, and that value becomes the result of the awaiting coroutine. An empty result
 * means that no button answered.
 */
#include "widgets/navigation/dialogs.h"

#include <QPointer>

#include "base/outside_text.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/texts.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

PageTransition pageTransitionFor(ViewMode mode) {
  return mode == ViewMode::mobile ? PageTransition::sharedAxisHorizontal : PageTransition::fade;
}

ModalOptions commonDialogOptions(bool filter) {
  ModalOptions options;
  options.barrierColor = QColor(0, 0, 0, metrics::kBarrierAlpha);
  options.barrierDismissible = true;
  options.blur = filter;
  options.inDuration = metrics::kDialogIn;
  options.outDuration = metrics::kDialogOut;
  return options;
}

namespace {

// The question's buttons: their texts (Cancel and Confirm when empty) and the
// one it opens on (Confirm unless `destructive`).
struct QuestionButtons {
  QString cancel;
  QString confirm;
  bool destructive = false;
};

// A QCoro task runs at once up to its first suspension, and `message` and `context` are used only
// before that point. Code added after an await must not rely on them.
QCoro::Task<std::optional<bool>> showQuestion(QWidget* context, const QString& message, QString title, bool cancelable,
                                              TextRole messageStyle, bool dismissible, QuestionButtons buttons) {
  const auto l10n = AppLocalizations::current();
  // The body style takes the dialog's content colour; another style keeps its
  // own. A message that quotes an outside text of any length: what the dialog
  // lays out of it at most.
  auto* text = new ThemedLabel(
      outside_text::cut(message, outside_text::kLongLength),
      {.role = messageStyle,
       .color = messageStyle == TextRole::bodyMedium ? &ColorScheme::onSurfaceVariant : &ColorScheme::onSurface});
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  std::vector<QWidget*> actions;
  TextButton* cancel = cancelable ? new TextButton(buttons.cancel.isEmpty() ? l10n.cancel() : buttons.cancel) : nullptr;
  auto* confirm = new TextButton(buttons.confirm.isEmpty() ? l10n.confirm() : buttons.confirm);
  if (cancel) actions.push_back(cancel);
  actions.push_back(confirm);
  auto* dialog = new CommonDialog(title.isEmpty() ? l10n.tip() : title, text, actions);
  dialog->setMaxContentHeight(metrics::kMessageMaxHeight);
  // Needs a Cancel button to open on; without one the flag has no effect.
  if (buttons.destructive && cancel) dialog->setDefaultAction(cancel);
  // Clicks come later, when the dialog may already be deleted; the guard is then null and the
  // click does nothing.
  QPointer<CommonDialog> guard(dialog);
  const auto answer = [guard](bool value) {
    if (!guard) return;
    // Looked up at click time, because the dialog has no navigator or route yet when this lambda
    // is made. Once the route has been popped, popRoute() no longer finds it in its list, so a
    // repeated answer changes nothing.
    if (Navigator* navigator = Navigator::of(guard)) {
      if (Route* route = Navigator::routeOf(guard)) navigator->popRoute(route, value);
    }
  };
  if (cancel) QObject::connect(cancel, &QAbstractButton::clicked, dialog, [answer] { answer(false); });
  QObject::connect(confirm, &QAbstractButton::clicked, dialog, [answer] { answer(true); });
  if (dismissible) co_return co_await showCommonDialog<bool>(context, dialog);
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    // The dialog was created without a parent and no route has taken it, so it is deleted here.
    delete dialog;
    co_return std::nullopt;
  }
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = false;
  // The barrier option stops only taps outside. A back request reaches handleBack(), which pops
  // nothing itself once it finds a pop scope in the top frame, and this scope always answers
  // false. The buttons call popRoute() directly, which asks no scope.
  auto* held = new CommonPopScope(dialog, []() -> QCoro::Task<bool> { co_return false; });
  co_return co_await navigator->showModal<bool>(held, options);
}

}  // namespace

QCoro::Task<std::optional<bool>> showMessageDialog(QWidget* context, const QString& message, QString title,
                                                   bool cancelable, TextRole messageStyle, bool dismissible) {
  // Arguments and temporaries stay out of the awaited expression.
  auto question = showQuestion(context, message, std::move(title), cancelable, messageStyle, dismissible, {});
  co_return co_await std::move(question);
}

QCoro::Task<std::optional<bool>> showDestructiveQuestion(QWidget* context, const QString& message, QString title) {
  // Cancelable, so that there is a Cancel button to open on, and dismissible, so the result may
  // also be none: callers should go ahead only on true.
  auto question =
      showQuestion(context, message, std::move(title), true, TextRole::bodyMedium, true, {.destructive = true});
  co_return co_await std::move(question);
}

QCoro::Task<std::optional<bool>> showChoiceQuestion(QWidget* context, const QString& message, QString title,
                                                    QString confirm, QString cancel) {
  // Not dismissible, yet callers must still handle none: there may be no navigator, or setRoot()
  // may end the route without an answer.
  auto question = showQuestion(context, message, std::move(title), true, TextRole::bodyMedium, false,
                               {.cancel = std::move(cancel), .confirm = std::move(confirm)});
  co_return co_await std::move(question);
}
