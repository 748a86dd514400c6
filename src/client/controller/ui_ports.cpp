#include "controller/ui_ports.h"

#include <QCoreApplication>

#include "common/print.h"

void HeadlessWindow::exitProcess(int code) {
  if (exit_) {
    exit_(code);
    return;
  }
  QCoreApplication::exit(code);
}

QCoro::Task<std::optional<bool>> HeadlessDialogs::showMessage(QString title, QString message, bool) {
  commonPrint().log(title + QStringLiteral(": ") + message, LogLevel::warning);
  co_return std::nullopt;
}
