/*
 * Shows a human verification as a modal dialog and returns its outcome to a waiting coroutine. The
 * dialog body holds a flow object and mirrors its state; showRecaptchaDialog() starts the flow,
 * pushes the dialog as a route and turns the flow's finished signal into the route's result.
 * withPageDialogs() makes this the verify step of a form that has none.
 */
#include "account_widgets/recaptcha_dialog.h"

#include <QPointer>

#include "account/security/recaptcha_flow.h"
#include "account_widgets/auth_parts.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/account_metrics.h"

namespace am = account_metrics;

RecaptchaDialog::RecaptchaDialog(QString siteKey, QWidget* parent)
    : QWidget(parent),
      flow_(new RecaptchaFlow(std::move(siteKey), this)),
      spinner_(accelSpinner(am::kRecaptchaSpinner, &AppColors::ink)),
      waiting_(new ThemedLabel(QStringLiteral("已在浏览器中打开验证页面\n请完成验证后返回应用"),
                               accelText(TextRole::bodyMedium, &AppColors::text))),
      error_(new ThemedLabel(QString(), accelText(TextRole::bodyMedium, &AppColors::error))) {
  setObjectName(QStringLiteral("recaptchaDialog"));
  waiting_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  error_->setAlignment(Qt::AlignCenter);
  Column{Margins{0, am::kRecaptchaGap, 0, am::kRecaptchaGap}, Spacing{am::kRecaptchaGap},
         Item{spinner_, 0, Qt::AlignHCenter}, waiting_, error_}
      .attachTo(this);
  connect(flow_, &RecaptchaFlow::changed, this, &RecaptchaDialog::sync);
  sync();
}

void RecaptchaDialog::sync() {
  // An error wins over waiting: it hides the spinner and the hint even if the flow still counts as
  // waiting. With neither, all three are hidden.
  const bool failed = flow_->error().has_value();
  spinner_->setVisible(flow_->waiting() && !failed);
  waiting_->setVisible(flow_->waiting() && !failed);
  error_->setVisible(failed);
  error_->setText(flow_->error().value_or(QString()));
}

QCoro::Task<RecaptchaResult> showRecaptchaDialog(QWidget* context, QString siteKey) {
  Navigator* navigator = Navigator::of(context);
  // Without a navigator there is nowhere to show the dialog, so the caller gets the same answer as
  // when the user gives up.
  if (!navigator) co_return RecaptchaResult::cancelled();
  auto* body = new RecaptchaDialog(std::move(siteKey));
  QPointer<RecaptchaFlow> flow = body->flow();
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* dialog = new CommonDialog(QStringLiteral("人机验证"), body, {cancel});
  dialog->setObjectName(QStringLiteral("recaptcha"));
  QPointer<Navigator> nav(navigator);
  // The button only tells the flow; closing the route is left to the finished handler below.
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, [flow] {
    if (flow) flow->cancel();
  });
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = false;
  // The page opens before the dialog is shown, so that the dialog opens in its
  // final look (waiting, or the reason the browser did not open).
  flow->start();
  Route* route = navigator->showModalRoute(dialog, options);
  QPointer<Route> guard(route);
  // The flow ends the route with its result; the route ending first (a back
  // request) takes the server down with the dialog.
  QObject::connect(flow, &RecaptchaFlow::finished, route, [nav, guard](const RecaptchaResult& result) {
    if (nav && guard) nav->popRoute(guard, result);
  });
  const std::any value = co_await route->result();
  // A route closed by a back request carries no RecaptchaResult, so the cast yields nothing and
  // the call counts as cancelled.
  if (auto result = resultAs<RecaptchaResult>(value)) co_return *result;
  co_return RecaptchaResult::cancelled();
}

AuthFormSteps withPageDialogs(AuthFormSteps steps, QWidget* page) {
  QPointer<QWidget> context(page);
  if (!steps.verify) {
    // The captured context is read only before the first suspension. A lambda's captures stay in
    // the stored function and are not copied into the coroutine frame, so code added after the
    // co_await may use them only while that function still exists.
    steps.verify = [context](QString siteKey) -> QCoro::Task<RecaptchaResult> {
      if (!context) co_return RecaptchaResult::cancelled();
      co_return co_await showRecaptchaDialog(context, std::move(siteKey));
    };
  }
  // A green bar at the bottom of the page's window, for five seconds.
  if (!steps.showSent) {
    steps.showSent = [context](const QString& text) {
      if (context) showSnackbar(context, text, SnackbarTone::success, metrics::kSnackbarLongDuration);
    };
  }
  return steps;
}
