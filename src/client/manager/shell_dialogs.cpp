#include "manager/shell_dialogs.h"

#include "widgets/navigation/dialogs.h"

QCoro::Task<std::optional<bool>> ShellDialogs::showMessage(QString title, QString message, bool cancelable) {
  if (!context_ || !Navigator::of(context_)) co_return co_await fallback_.showMessage(title, message, cancelable);
  co_return co_await showMessageDialog(context_, message, title, cancelable);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showTitleStyleMessage(QString title, QString message, bool cancelable) {
  if (!context_ || !Navigator::of(context_)) co_return co_await fallback_.showMessage(title, message, cancelable);
  co_return co_await showMessageDialog(context_, message, title, cancelable, TextRole::titleMedium);
}

QCoro::Task<std::optional<bool>> ShellDialogs::showBlockingMessage(QString title, QString message) {
  if (!context_ || !Navigator::of(context_)) co_return co_await fallback_.showMessage(title, message, false);
  co_return co_await showMessageDialog(context_, message, title, false, TextRole::bodyMedium, false);
}
