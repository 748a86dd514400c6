#include "account_views/account_dialogs.h"

#include <QPointer>

#include "account_widgets/account_button.h"
#include "account_widgets/account_parts.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/theme/account_page_metrics.h"

namespace account_dialogs {

void close(QWidget* dialog, std::any result) {
  if (!dialog) return;
  if (Navigator* navigator = Navigator::of(dialog)) {
    if (Route* route = Navigator::routeOf(dialog)) navigator->popRoute(route, std::move(result));
  }
}

Route* show(QWidget* context, QWidget* dialog, bool dismissible) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    delete dialog;
    return nullptr;
  }
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = dismissible;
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
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { close(dialog, false); });
  QObject::connect(yes, &QAbstractButton::clicked, dialog, [dialog] { close(dialog, true); });
  const auto answer = co_await showCommonDialog<bool>(context, dialog);
  co_return answer.value_or(false);
}

Route* showProgress(QWidget* context, const QString& text) {
  auto* body = Row{
      Spacing{metrics::kAccountDialogGap},
      accelSpinner(metrics::kAccountDialogSpinner, &AppColors::ink),
      new ThemedLabel(text, accelText(TextRole::bodyMedium, &AppColors::text)),
      Stretch{}}.widget();
  auto* dialog = new CommonDialog(QString(), body);
  dialog->setObjectName(QStringLiteral("progressDialog"));
  return show(context, dialog, false);
}

}  // namespace account_dialogs
