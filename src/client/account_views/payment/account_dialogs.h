#pragma once

// Dialogs of the account's payment pages, with their fixed texts:
//
//   auto yes = co_await AccountDialogs::confirm(this, title, text, QStringLiteral("取消"), QStringLiteral("确定"));
//   Route* ring = AccountDialogs::showProgress(this, QStringLiteral("正在创建订单..."));
//   ...
//   AccountDialogs::close(ring);

#include <QPointer>
#include <QString>
#include <any>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "widgets/navigation/route.h"
#include "widgets/snackbar/snackbar.h"

class QWidget;

namespace AccountDialogs {

// A result of the account pages as a snackbar over `context`'s window. Pages
// pass themselves through a guard: once `context` is gone (null), or its
// session has ended and the gate shows the login page, nothing shows.
void notify(QWidget* context, const QString& text, SnackbarTone tone = SnackbarTone::plain,
            std::chrono::milliseconds duration = metrics::kSnackbarDuration);
// Tests see every snackbar shown through `spy` as well; empty removes it.
void setNotifySpy(std::function<void(const QString&, SnackbarTone)> spy);

// `dialog` as a modal over `context`'s navigator; a tap outside (and a back
// request) closes it only when `dismissible`. Null without a navigator (the
// dialog is deleted).
Route* show(QWidget* context, QWidget* dialog, bool dismissible);
// Ends the route that holds `inside` with `result`.
void closeWith(QWidget* inside, std::any result = {});
// Ends `route` when it is still open.
void close(const QPointer<Route>& route);

// `content` as a bottom sheet over `context`'s navigator; a tap on the scrim closes it.
Route* showBottomSheet(QWidget* context, QWidget* content);

// A question with a "no" and a "yes" action: true or false, none when closed
// otherwise. It opens on "no" (the one Return presses): each such question
// confirms what cannot be taken back.
QCoro::Task<std::optional<bool>> confirm(QWidget* context, QString title, QString text, QString no, QString yes);

// A spinner, with a line under it when `text` is not empty, that a tap outside does not close.
Route* showProgress(QWidget* context, const QString& text = {});

}  // namespace AccountDialogs
