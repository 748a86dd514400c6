#pragma once

// Dialogs of the account pages: a question with a cancel and a confirm action,
// a progress note that nothing dismisses, and the shown dialog's own closing.

#include <QString>
#include <any>

#include <qcoro/qcorotask.h>

class QWidget;
class Route;

namespace account_dialogs {

// True only for the confirm action; a tap outside counts as no. The answer
// comes once the question has left the window. Every such question here ends
// something for good (the session and its data, a ticket), so it opens on
// its cancel action, the one Return presses.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString text, QString confirmLabel, bool warning);

// Shows `dialog` over the nearest navigator; null without one (the dialog is deleted).
Route* show(QWidget* context, QWidget* dialog, bool dismissible);
// A spinner with `text` that neither a tap outside nor a back request closes.
Route* showProgress(QWidget* context, const QString& text);
// Closes the route `dialog` is shown in, if it is still shown.
void close(QWidget* dialog, std::any result = {});

}  // namespace account_dialogs
