// AppController: the guarded run of a task. An error is logged and shown, as a
// notice or as a message dialog.

#include "controller/app_controller.h"

#include <exception>

#include "common/print.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "controller/error_text.h"

QCoro::Task<bool> AppController::safeRun(std::function<QCoro::Task<>()> task, SafeRun options) {
  QPointer<AppController> self(this);
  const bool silence = options.needLoading || options.silence;
  if (options.needLoading) loadingProvider().start();
  std::exception_ptr failure;
  try {
    co_await task();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString text = errorText(failure);
    // A task without a title is logged by its error alone.
    commonPrint().log(options.title ? *options.title + QStringLiteral("===> ") + text : text, LogLevel::warning);
    if (silence) {
      globalState().showNotifier(text);
    } else if (self) {
      // A plain error: nothing to cancel, only Confirm.
      auto message = options_.ports.dialogs->showMessage(AppLocalizations::current().tip(), text, false);
      co_await std::move(message);
    }
  }
  loadingProvider().stop();
  co_return !failure;
}
