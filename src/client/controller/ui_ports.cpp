/*
 * Supplies the fallback behaviour of the window and dialog ports. The update, check-result, choice
 * and failure dialogs are all reduced here to showMessage or showBlockingMessage, so a port that
 * implements only showMessage can answer them. With the headless port each of them ends as a
 * warning in the log and an absent answer.
 */
#include "controller/ui_ports.h"

#include <QCoreApplication>

#include "common/print.h"
#include "controller/update_check.h"

void HeadlessWindow::exitProcess(int code) {
  if (exit_) {
    exit_(code);
    return;
  }
  QCoreApplication::exit(code);
}

QCoro::Task<std::optional<bool>> DialogPort::showChoice(QString title, QString message, QString, QString) {
  return showMessage(std::move(title), std::move(message), true);
}

QCoro::Task<std::optional<bool>> HeadlessDialogs::showMessage(QString title, QString message, bool) {
  commonPrint().log(title + QStringLiteral(": ") + message, LogLevel::warning);
  co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> DialogPort::showUpdateDialog(bool required, QString latestVersion, QString notes) {
  const auto texts = updateNoticeTexts(required, latestVersion, notes);
  // For a required update to 1.2.0 with notes this builds "v1.2.0", the warning on the next line,
  // then a blank line and the notes.
  QString message = texts.version;
  if (texts.warning) message += QStringLiteral("\n") + *texts.warning;
  if (!texts.notes.isEmpty()) message += QStringLiteral("\n\n") + texts.notes;
  auto dialog = required ? showBlockingMessage(texts.title, message) : showMessage(texts.title, message, true);
  co_return co_await std::move(dialog);
}

QCoro::Task<> DialogPort::showCheckResultDialog(bool failed) {
  const auto texts = checkResultTexts(failed);
  auto dialog = showMessage(texts.title, texts.message, false);
  co_await std::move(dialog);
}

QCoro::Task<> DialogPort::showFailureBox(QString title, QString message) {
  auto dialog = showBlockingMessage(std::move(title), std::move(message));
  co_await std::move(dialog);
}
