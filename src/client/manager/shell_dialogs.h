#pragma once

// The controller's message dialogs, shown as the widget library's message
// dialog over the window's content, and the update check's own dialogs. Once the window has gone, a question is
// dismissed as the headless entry dismisses it.

#include <QPointer>
#include <QWidget>

#include "controller/ui_ports.h"

class ShellDialogs final : public DialogPort {
 public:
  // `context`: any widget inside the navigator that holds the dialogs.
  explicit ShellDialogs(QWidget* context) : context_(context) {}

  QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool cancelable) override;
  QCoro::Task<std::optional<bool>> showTitleStyleMessage(QString title, QString message, bool cancelable) override;
  QCoro::Task<std::optional<bool>> showBlockingMessage(QString title, QString message) override;
  // The update check's drawn dialogs (widgets/dialog/update_dialogs.h).
  QCoro::Task<std::optional<bool>> showUpdateDialog(bool required, QString latestVersion, QString notes) override;
  QCoro::Task<> showCheckResultDialog(bool failed) override;
  // The platform's message box (Window::showMessageBox), with or without a context.
  QCoro::Task<> showFailureBox(QString title, QString message) override;

 private:
  QPointer<QWidget> context_;
  HeadlessDialogs fallback_;
};
