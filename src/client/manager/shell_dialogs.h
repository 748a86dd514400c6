#pragma once

// The controller's message dialogs, shown as the widget library's message
// dialog over the window's content, and the update check's own dialogs. Once the window has gone, a question is
// dismissed as the headless entry dismisses it. Whatever asks the user first
// shows and raises the window (from the tray, from minimised), so that no
// question waits unseen in a hidden window.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "controller/ui_ports.h"

class ShellDialogs final : public DialogPort {
 public:
  // `context`: any widget inside the navigator that holds the dialogs.
  // `window`: the port that shows and raises the window before each dialog
  // (none: the dialog opens as the window stands).
  explicit ShellDialogs(QWidget* context, std::shared_ptr<WindowPort> window = nullptr)
      : context_(context), window_(std::move(window)) {}

  QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool cancelable) override;
  QCoro::Task<std::optional<bool>> showTitleStyleMessage(QString title, QString message, bool cancelable) override;
  QCoro::Task<std::optional<bool>> showBlockingMessage(QString title, QString message) override;
  QCoro::Task<std::optional<bool>> showChoice(QString title, QString message, QString confirm, QString cancel) override;
  // The update check's drawn dialogs (widgets/dialog/update_dialogs.h).
  QCoro::Task<std::optional<bool>> showUpdateDialog(bool required, QString latestVersion, QString notes) override;
  QCoro::Task<> showCheckResultDialog(bool failed) override;
  // The platform's message box (Window::showMessageBox), with or without a context.
  QCoro::Task<> showFailureBox(QString title, QString message) override;

 private:
  // Shows and raises the window; false when there is no window to ask in.
  QCoro::Task<bool> bringUp();

  QPointer<QWidget> context_;
  std::shared_ptr<WindowPort> window_;
  HeadlessDialogs fallback_;
};
