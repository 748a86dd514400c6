/*
 * Opens, answers and closes modal routes on the navigator found from a context widget, and passes
 * result texts to snackbars. Dialogs and sheets are handed over as bare widgets: with a navigator
 * they become a route's content, without one they are deleted and the caller gets null. A button
 * inside a dialog ends its route through closeWith, whose result travels as std::any to whoever
 * awaits that route, as confirm does. Code that kept the returned route instead ends it through
 * close.
 */
#include "account_views/payment/account_dialogs.h"

#include <QAbstractButton>

#include "account_widgets/auth_parts.h"
#include "account_widgets/splash_page.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/account_page_metrics.h"
#include "widgets/theme/app_colors.h"

namespace AccountDialogs {
namespace {

// The function-local static is handed out by reference, so setNotifySpy and notify work on the
// same object, built at first use.
std::function<void(const QString&, SnackbarTone)>& notifySpy() {
  static std::function<void(const QString&, SnackbarTone)> spy;
  return spy;
}

}  // namespace

void notify(QWidget* context, const QString& text, SnackbarTone tone, std::chrono::milliseconds duration) {
  // A page of a session that ended (the login page shows now) says nothing
  // more: its late answers would only repeat the refusal.
  if (!context || text.isEmpty() || AccelSplashPage::isLeft(context)) return;
  // Called after the checks above, so the spy hears nothing of a text that was dropped.
  if (notifySpy()) notifySpy()(text, tone);
  showSnackbar(context, text, tone, duration);
}

void setNotifySpy(std::function<void(const QString&, SnackbarTone)> spy) { notifySpy() = std::move(spy); }

// Takes over `dialog` in every case; after a null return the caller must not touch it again.
Route* show(QWidget* context, QWidget* dialog, bool dismissible) {
  Navigator* navigator = context ? Navigator::of(context) : nullptr;
  if (!navigator) {
    delete dialog;
    return nullptr;
  }
  ModalOptions options = commonDialogOptions();
  options.barrierDismissible = dismissible;
  if (dismissible) return navigator->showModalRoute(dialog, options);
  // barrierDismissible covers only taps outside. The scope's callback answers false to a back
  // request, so that cannot close the dialog either.
  auto* held = new CommonPopScope(dialog, []() -> QCoro::Task<bool> { co_return false; });
  return navigator->showModalRoute(held, options);
}

Route* showBottomSheet(QWidget* context, QWidget* content) {
  Navigator* navigator = context ? Navigator::of(context) : nullptr;
  if (!navigator) {
    delete content;
    return nullptr;
  }
  // A sheet in the account's page colour, with a drag handle. Its edge shows
  // over the dimmed page in the dark look too, where the two colours nearly meet.
  auto* surface = new SheetSurface(content, true);
  surface->setColor([] { return appColors().page; });
  surface->setEdge([] { return appColors().fieldBorder; });
  surface->addDragHandle();
  return navigator->showModalRoute(surface, bottomSheetOptions(true));
}

// Route and navigator are both looked up from `inside`, so a button needs no route pointer of its
// own. A widget that stands in no route is left as it is.
void closeWith(QWidget* inside, std::any result) {
  Navigator* navigator = inside ? Navigator::of(inside) : nullptr;
  Route* route = inside ? Navigator::routeOf(inside) : nullptr;
  if (navigator && route) navigator->popRoute(route, std::move(result));
}

// The QPointer turns null when the route is deleted, which makes a late call harmless. The
// navigator is reached as the route's parent.
void close(const QPointer<Route>& route) {
  if (!route) return;
  if (auto* navigator = qobject_cast<Navigator*>(route->parent())) navigator->popRoute(route);
}

// The texts are taken by value because a coroutine may outlive its caller's temporaries. `context`
// is not used after the wait.
QCoro::Task<std::optional<bool>> confirm(QWidget* context, QString title, QString text, QString no, QString yes) {
  auto* body = new ThemedLabel(text, accelText(TextRole::bodyMedium, &AppColors::muted));
  body->setWordWrap(true);
  auto* noButton = new TextButton(no);
  auto* yesButton = new TextButton(yes);
  auto* dialog = new CommonDialog(title, body, {noButton, yesButton});
  // Each confirms what cannot be taken back (an order cancelled, money spent): Return presses "no".
  dialog->setDefaultAction(noButton);
  dialog->setObjectName(QStringLiteral("confirmDialog"));
  QObject::connect(noButton, &QAbstractButton::clicked, dialog, [dialog] { closeWith(dialog, false); });
  QObject::connect(yesButton, &QAbstractButton::clicked, dialog, [dialog] { closeWith(dialog, true); });
  Route* route = show(context, dialog, true);
  // show has already deleted the dialog and its buttons here, so no answer can come.
  if (!route) co_return std::nullopt;
  // The buttons put a bool in the result; a tap outside leaves none, which resultAs turns into
  // nullopt.
  const std::any value = co_await route->result();
  co_return resultAs<bool>(value);
}

// Nothing inside can end this dialog, so the caller has to keep the route and pass it to close on
// each path, failures included.
Route* showProgress(QWidget* context, const QString& text) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("progressDialog"));
  fillWithPage(box);
  Column{Margins{metrics::kAccountPageWideInset}, Spacing{metrics::kAccountPageWideInset / 2},
         Item{accelSpinner(metrics::kAccountPageSpinner, &AppColors::ink), 0, Qt::AlignHCenter},
         text.isEmpty() ? nullptr
                        : static_cast<QWidget*>(new ThemedLabel(
                              text, accelText(TextRole::bodyMedium, &AppColors::text)))}
      .attachTo(box);
  return show(context, box, false);
}

}  // namespace AccountDialogs
