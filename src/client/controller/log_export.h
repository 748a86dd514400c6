#pragma once

// Exports the in-memory log list to a file the user picks.

#include <QByteArray>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/log.h"

// The lines joined with "\n" (none after the last), URLs cut, as UTF-8.
[[nodiscard]] QByteArray logExportBytes(const std::vector<Log>& logs);

// True when the user chose a file and it was written (whole, replacing any old
// one); false when the dialog was cancelled. A write failure reaches the caller.
QCoro::Task<bool> exportLogs();
