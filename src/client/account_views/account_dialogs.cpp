/*
 * Builds the question and progress dialogs of the account pages and shows them through the nearest
 * navigator. The buttons of a question end its route through close, whose value becomes the answer
 * that confirm awaits. Confirm then waits for the dialog's destruction before it returns, so a
 * following dialog does not overlap it. A progress note has no buttons, so the code that showed it
 * has to close it.
 */
#include "account_views/account_dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "common/completer.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/theme/account_page_metrics.h"
#include "widgets/theme/metrics.h"

namespace account_dialogs {
namespace {

// Resumes once `layer` has gone (after its closing fade), outside its destruction.
QCoro::Task<> gone(QPointer<QWidget> layer) {
  // The dialog may already be destroyed by the time of the call, and then no signal would come to
  // wait for.
  if (!layer) co_return;
  Completer<bool> done;
  QObject::connect(layer, &QObject::destroyed, QCoreApplication::instance(), [done] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done] {
          // Values captured by a lambda that is not mutable are const, so the completer is copied
          // before it is completed.
          auto completing = done;
          completing.complete(true);
        },
        Qt::QueuedConnection);
  });
  co_await done.future();
}

}  // namespace

void close(QWidget* dialog, std::any result) {
  if (!dialog) return;
  if (Navigator* navigator = Navigator::of(dialog)) {
    // Without a route there is nothing to close, and the result is dropped.
    if (Route* route = Navigator::routeOf(dialog)) navigator->popRoute(route, std::move(result));
  }
}

// Takes over the dialog in either case, so the caller must not use its pointer after a null
// return.
Route* show(QWidget* context, QWidget* dialog, bool dismissible) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    delete dialog;
    return nullptr;
  }
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = dismissible;
  // The barrier option covers taps outside, and this wrapper refuses back requests by answering
  // false.
  if (!dismissible) dialog = new CommonPopScope(dialog, []() -> QCoro::Task<bool> { co_return false; });
  return navigator->showModalRoute(dialog, options);
}

QCoro::Task<bool> confirm(QWidget* context, QString title, QString text, QString confirmLabel, bool warning) {
  auto* body = new ThemedLabel(text, accelText(TextRole::bodyMedium, &AppColors::text));
  body->setWordWrap(true);
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* yes = new AccountButton(std::move(confirmLabel), warning ? AccountButton::Look::danger : AccountButton::Look::filled);
  yes->setObjectName(QStringLiteral("confirmAction"));
  auto* dialog = new CommonDialog(std::move(title), body, {cancel, yes});
  dialog->setDefaultAction(cancel);
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { close(dialog, false); });
  QObject::connect(yes, &QAbstractButton::clicked, dialog, [dialog] { close(dialog, true); });
  // The dialog can be deleted while the answer is awaited. The guarded pointer then turns null,
  // where a plain one would dangle.
  const QPointer<QWidget> shown(dialog);
  const auto answer = co_await showCommonDialog<bool>(context, dialog);
  // What the answer opens next (a progress note) comes once the question has left.
  co_await gone(shown);
  // Leaving without choosing a button gives no value, which counts as no.
  co_return answer.value_or(false);
}

Route* showProgress(QWidget* context, const QString& text) {
  auto* body = Row{
      Spacing{metrics::kAccountDialogGap},
      accelSpinner(metrics::kAccountDialogSpinner, &AppColors::ink),
      new ThemedLabel(text, accelText(TextRole::bodyMedium, &AppColors::text)),
      Stretch{}}.widget();
  // No title: the spinner and its line stand in the middle of the box.
  auto* dialog = new CommonDialog(QString(), body, {}, QMargins(metrics::kDialogPadding, 0, metrics::kDialogPadding, 0));
  // The title label exists even for an empty title, so it is hidden explicitly.
  dialog->titleLabel()->hide();
  dialog->setObjectName(QStringLiteral("progressDialog"));
  return show(context, dialog, false);
}

}  // namespace account_dialogs
