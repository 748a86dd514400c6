/*
 * Takes a copy of the in-memory log list, turns it into text on a worker thread and hands the
 * bytes to the picker's save dialog.
 */
#include "controller/log_export.h"

#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/url_safety.h"
#include "common/picker.h"
#include "common/utils.h"
#include "providers/app_state_cells.h"

QByteArray logExportBytes(const std::vector<Log>& logs) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(logs.size()));
  // Lines read before the log list cut URLs, and the client's own lines, are cut here too.
  for (Log log : logs) {
    log.payload = redactUrls(log.payload);
    lines.push_back(log.toString());
  }
  return lines.join(QLatin1Char('\n')).toUtf8();
}

QCoro::Task<bool> exportLogs() {
  std::vector<Log> logs = logsProvider().value().list();
  // The worker owns the copy, so lines logged while it runs neither change the text nor race with
  // it.
  auto join = QtConcurrent::run([logs = std::move(logs)] { return logExportBytes(logs); });
  QByteArray bytes = co_await std::move(join);
  auto save = picker().saveFile(Utils::logFile(), std::move(bytes));
  const std::optional<QString> path = co_await std::move(save);
  // No path means no file was saved.
  co_return path.has_value();
}
