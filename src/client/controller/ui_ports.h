#pragma once

// What the controller asks of the user interface: the main window, the tray and
// the message dialog. The window layer fills these in; until it does (and in the
// headless entry) the defaults below stand in: no window, no tray, and a dialog
// that is dismissed at once.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "models/view_models.h"

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual QCoro::Task<> show() = 0;
  virtual QCoro::Task<> hide() = 0;
  // Absent when the platform cannot tell.
  virtual QCoro::Task<std::optional<bool>> isVisible() = 0;
  // The application's lifecycle state is resumed (its window is in the foreground).
  [[nodiscard]] virtual bool isResumed() const = 0;
  // Ends the process with `code`; the orderly shutdown happened before.
  virtual void exitProcess(int code) = 0;
  // Pops every page above the first one of the root page stack, when it can go back.
  virtual void popToFirstRoute() {}
};

class TrayPort {
 public:
  virtual ~TrayPort() = default;
  // False where the platform has no tray (then update is never called).
  [[nodiscard]] virtual bool available() const = 0;
  virtual QCoro::Task<> update(TrayState state) = 0;
};

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // The message dialog: true for confirm, false for cancel, absent when dismissed.
  virtual QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool cancelable) = 0;
  // The same dialog with the message in the title-medium text style (short
  // lines such as a list of failures); a port without that style shows it as
  // a plain message.
  virtual QCoro::Task<std::optional<bool>> showTitleStyleMessage(QString title, QString message, bool cancelable) {
    return showMessage(std::move(title), std::move(message), cancelable);
  }
  // A message that only its confirm button ends (a required update): no
  // cancel, and neither a tap outside nor a back request dismisses it.
  virtual QCoro::Task<std::optional<bool>> showBlockingMessage(QString title, QString message) {
    return showMessage(std::move(title), std::move(message), false);
  }
  // The new-version dialog (texts: `updateNoticeTexts`, controller/update_check.h):
  // true to download, false cancelled, absent when dismissed; a required update
  // ends only through its download button. A port without a drawn dialog asks
  // with its message dialogs.
  virtual QCoro::Task<std::optional<bool>> showUpdateDialog(bool required, QString latestVersion, QString notes);
  // The check-result dialog (texts: `checkResultTexts`); `failed`: no answer could be had.
  virtual QCoro::Task<> showCheckResultDialog(bool failed);
  // A question with two named answers: true for `confirm`, false for
  // `cancel`. It opens on `confirm`, the answer that loses nothing, and only
  // its buttons end it; absent when nobody could be asked. A port without a
  // drawn dialog asks with its message dialog.
  virtual QCoro::Task<std::optional<bool>> showChoice(QString title, QString message, QString confirm, QString cancel);
  // A failure the client ends on, told before it ends: the platform's message
  // box, which needs no page of the window (there may be none yet), ended by
  // its one button. A port without one shows its blocking message.
  virtual QCoro::Task<> showFailureBox(QString title, QString message);
};

// No window: show and hide do nothing, visibility is unknown, the lifecycle is
// never resumed, and the exit ends the event loop with the code.
class HeadlessWindow final : public WindowPort {
 public:
  HeadlessWindow() = default;
  // `exit` replaces ending the event loop (tests).
  explicit HeadlessWindow(std::function<void(int)> exit) : exit_(std::move(exit)) {}
  QCoro::Task<> show() override { co_return; }
  QCoro::Task<> hide() override { co_return; }
  QCoro::Task<std::optional<bool>> isVisible() override { co_return std::nullopt; }
  [[nodiscard]] bool isResumed() const override { return false; }
  void exitProcess(int code) override;

 private:
  std::function<void(int)> exit_;
};

class HeadlessTray final : public TrayPort {
 public:
  [[nodiscard]] bool available() const override { return false; }
  QCoro::Task<> update(TrayState) override { co_return; }
};

// Every question is dismissed: nothing is confirmed without a user.
class HeadlessDialogs final : public DialogPort {
 public:
  QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, bool cancelable) override;
};

struct UiPorts {
  std::shared_ptr<WindowPort> window = std::make_shared<HeadlessWindow>();
  std::shared_ptr<TrayPort> tray = std::make_shared<HeadlessTray>();
  std::shared_ptr<DialogPort> dialogs = std::make_shared<HeadlessDialogs>();
};
