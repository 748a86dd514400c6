#pragma once

// The dialog that opens a new support ticket: subject, priority and message,
// with a picture link when the remote configuration has an image key. A
// ticket created closes the dialog and reloads the list; a refusal keeps what
// was typed.

#include <QWidget>

#include <qcoro/qcorotask.h>

class TicketsModel;

// Shows the dialog over `host`; ends when it closes. `model` belongs to `host`.
QCoro::Task<> showNewTicketDialog(QWidget* host, TicketsModel* model);
