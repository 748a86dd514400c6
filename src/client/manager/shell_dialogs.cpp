/*
 * Shows the client's dialogs inside its window when that is possible and through a fallback when
 * it is not. Each dialog method but the failure box first awaits bringUp, which shows the window
 * and reports whether a navigator is there to hold a dialog. The answer of whichever dialog was
 * shown is passed back to the caller.
 */
#include "manager/shell_dialogs.h"

#include "common/window.h"
#include "controller/update_check.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/navigation/dialogs.h"

// True means a dialog can be opened on the context. With no window set, the showing step is
// skipped and the context alone decides.
QCoro::Task<bool> ShellDialogs::bringUp() {
  if (!context_ || !Navigator::of(context_)) co_return false;
  if (window_) {
    auto show = window_->show();
    co_await std::move(show);
  }
  // Checked a second time because the context or its navigator may have gone while the window was
  // being shown.
  co_return context_ && Navigator::of(context_);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showMessage(QString title, QString message, bool cancelable) {
  auto up = bringUp();
  const bool windowUp = co_await std::move(up);
  if (!windowUp) co_return co_await fallback_.showMessage(title, message, cancelable);
  // The in-window dialog takes the message before the title, the reverse of this method and the
  // fallback. Both are strings, so the compiler would not notice a swap.
  co_return co_await showMessageDialog(context_, message, title, cancelable);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showTitleStyleMessage(QString title, QString message, bool cancelable) {
  auto up = bringUp();
  const bool windowUp = co_await std::move(up);
  if (!windowUp) co_return co_await fallback_.showMessage(title, message, cancelable);
  co_return co_await showMessageDialog(context_, message, title, cancelable, TextRole::titleMedium);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showBlockingMessage(QString title, QString message) {
  auto up = bringUp();
  const bool windowUp = co_await std::move(up);
  if (!windowUp) co_return co_await fallback_.showMessage(title, message, false);
  co_return co_await showMessageDialog(context_, message, title, false, TextRole::bodyMedium, false);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showChoice(QString title, QString message, QString confirm,
                                                           QString cancel) {
  auto up = bringUp();
  const bool windowUp = co_await std::move(up);
  // The fallback takes no button labels, so the confirm and cancel texts are dropped here; the
  // question becomes a plain cancelable message.
  if (!windowUp) co_return co_await fallback_.showMessage(title, message, true);
  auto question = showChoiceQuestion(context_, message, std::move(title), std::move(confirm), std::move(cancel));
  co_return co_await std::move(question);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showUpdateDialog(bool required, QString latestVersion, QString notes) {
  auto up = bringUp();
  const bool windowUp = co_await std::move(up);
  if (!windowUp) {
    auto fallback = fallback_.showUpdateDialog(required, latestVersion, notes);
    co_return co_await std::move(fallback);
  }
  // Arguments and temporaries stay out of the awaited expressions.
  UpdateDialogTexts texts = updateNoticeTexts(required, latestVersion, notes);
  // The leading colons pick the free function; inside this class the bare name would find the
  // method itself.
  auto dialog = ::showUpdateDialog(context_, std::move(texts));
  co_return co_await std::move(dialog);
}

QCoro::Task<> ShellDialogs::showCheckResultDialog(bool failed) {
  auto up = bringUp();
  const bool windowUp = co_await std::move(up);
  if (!windowUp) {
    auto fallback = fallback_.showCheckResultDialog(failed);
    co_await std::move(fallback);
    co_return;
  }
  const auto texts = checkResultTexts(failed);
  UpdateResultTexts shown{failed, texts.title, texts.message, texts.confirm};
  auto dialog = showUpdateResultDialog(context_, std::move(shown));
  co_await std::move(dialog);
}

// Goes straight to the message box without bringUp, so it needs neither the window nor a
// navigator.
QCoro::Task<> ShellDialogs::showFailureBox(QString title, QString message) {
  auto box = Window::showMessageBox(std::move(title), std::move(message));
  co_await std::move(box);
}
