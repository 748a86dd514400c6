// AppController: leaving. Back or exit from the window, and the orderly exit:
// nothing points at the kernel any more and the kernel is gone before anything
// is waited for, then the settings are written.

#include "controller/app_controller.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "common/detached.h"
#include "common/file_reasons.h"
#include "common/one_shot_timers.h"
#include "common/print.h"
#include "core/controller.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "l10n/reason_texts.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

namespace {

// Calls `onStall` once the store's writer has taken no step for `limit`
// (told within a sixth of it); nothing once it is gone.
class WriterStallWatch {
 public:
  WriterStallWatch(OneShotTimers& timers, std::chrono::milliseconds limit, std::function<void()> onStall)
      : timers_(timers), every_(limit / kLooks), onStall_(std::move(onStall)), seen_(Preferences::writerSteps()) {
    arm();
  }

 private:
  static constexpr int kLooks = 6;

  void arm() {
    timer_ = timers_.start(every_, [this] { look(); });
  }
  void look() {
    const std::uint64_t now = Preferences::writerSteps();
    quietLooks_ = now == seen_ ? quietLooks_ + 1 : 0;
    seen_ = now;
    if (quietLooks_ >= kLooks) {
      // May end this watch's owner, and the watch: nothing of it is touched
      // afterwards, and the call lives on the stack.
      const auto stall = onStall_;
      stall();
      return;
    }
    arm();
  }

  OneShotTimers& timers_;
  std::chrono::milliseconds every_;
  std::function<void()> onStall_;
  std::uint64_t seen_;
  int quietLooks_ = 0;
  std::unique_ptr<PendingTimer> timer_;
};

long long wholeSeconds(std::chrono::milliseconds time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time).count();
}

}  // namespace

QCoro::Task<> AppController::handleBackOrExit() {
  if (backBlockProvider().value()) co_return;
  if (appSettingProvider().value().minimizeOnExit) {
    QPointer<AppController> self(this);
    co_await savePreferences();
    if (self) co_await options_.ports.window->hide();
    co_return;
  }
  co_await handleExit();
}

QCoro::Task<> AppController::handleExit() {
  if (exiting_) co_return;
  exiting_ = true;
  QPointer<AppController> self(this);
  std::exception_ptr failure;
  // 1. Nothing points at a kernel that is going: at once, before any wait.
  try {
    options_.stopSystemProxy();
  } catch (...) {
    failure = std::current_exception();
  }
  // 2. The kernel, within the watchdog's time.
  try {
    co_await shutDownKernelForExit();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self) co_return;
  // Nothing is left to ask the kernel while the settings are written.
  globalState().stopUpdateTasks();
  // 3. The settings, however long the disk takes them.
  co_await saveBeforeExit();
  if (!self) co_return;
  commonPrint().log(QStringLiteral("exit"));
  exitNow();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AppController::shutDownKernelForExit() {
  QPointer<AppController> self(this);
  Completer<void> ended;
  auto failure = std::make_shared<std::exception_ptr>();
  runDetached(
      [](CoreController* core, Completer<void> ended, std::shared_ptr<std::exception_ptr> failure) -> QCoro::Task<> {
        try {
          co_await core->destroy();
        } catch (...) {
          *failure = std::current_exception();
        }
        ended.complete();
      }(core_, ended, failure),
      QStringLiteral("Shutting the kernel down"));
  watchdog_ = globalState().timers().start(options_.exitWatchdog, [self, ended]() mutable {
    if (!self || ended.isCompleted()) return;
    commonPrint().log(QStringLiteral("exit: the kernel did not shut down in time; it is killed"), LogLevel::warning);
    self->core_->killKernel();
    ended.complete();
  });
  co_await ended.future();
  if (!self) co_return;
  watchdog_.reset();
  if (*failure) std::rethrow_exception(*failure);
}

QCoro::Task<> AppController::saveBeforeExit() {
  using Kind = Preferences::SaveOutcome::Kind;
  QPointer<AppController> self(this);
  for (;;) {
    auto saving = saveWhileWriterGoesOn();
    const auto saved = co_await std::move(saving);
    if (!self) co_return;
    // Written, nothing to write, dropped by Clear Data, or a store that never
    // opened (the damaged-store question's matter).
    if (saved && (saved->stored() || saved->kind == Kind::superseded || saved->kind == Kind::unavailable)) co_return;
    writeAbandoned_ = !saved;
    const QString logged = saved ? (saved->kind == Kind::pinned
                                        ? QStringLiteral("the unreadable stored settings have no backup")
                                        : saved->write.error)
                                 : QStringLiteral("the disk took no part of the settings for %1 s")
                                       .arg(wholeSeconds(options_.exitSaveStall));
    commonPrint().log(QStringLiteral("the settings could not be saved before the exit: ") + logged, LogLevel::error);
    // Headless, the line above on standard error is all that can be done.
    if (options_.serviceMode) {
      exitCode_ = 1;
      co_return;
    }
    // A failure the client cannot run past was told already, and it ends
    // with code 1; settings nobody changed since they were loaded (a new
    // installation's) lose nothing. Nobody is asked then. (A write the disk
    // stopped taking still holds the writer: the store is not asked.)
    if (exitCode_ != 0 || (saved && store().holdsAsLoaded(globalState().config))) co_return;
    const QString cause = saved ? fileWriteCauseText(saved->write)
                                : reason_texts::diskTookNothing(wholeSeconds(options_.exitSaveStall));
    const QString reason = reason_texts::fileNotWritten(store().filePath(), cause);
    auto asking = options_.ports.dialogs->showChoice(
        AppLocalizations::messageForKey(QStringLiteral("settingsNotSavedTitle")),
        message_text::sentence(QStringLiteral("settingsNotSavedAtExit"), {reason}),
        AppLocalizations::messageForKey(QStringLiteral("tryAgain")),
        AppLocalizations::messageForKey(QStringLiteral("quitAnyway")));
    const auto answer = co_await std::move(asking);
    if (!self) co_return;
    if (answer != true) {
      commonPrint().log(QStringLiteral("exit: quit without the settings saved"), LogLevel::warning);
      exitCode_ = 1;
      co_return;
    }
  }
}

QCoro::Task<std::optional<Preferences::SaveOutcome>> AppController::saveWhileWriterGoesOn() {
  Completer<std::optional<Preferences::SaveOutcome>> ended;
  runDetached(
      [](QPointer<AppController> self, Completer<std::optional<Preferences::SaveOutcome>> ended) -> QCoro::Task<> {
        if (!self) co_return;
        auto saving = self->saveSettings();
        ended.complete(co_await std::move(saving));
      }(this, ended),
      QStringLiteral("Saving the settings"));
  const WriterStallWatch watch(globalState().timers(), options_.exitSaveStall,
                               [ended]() mutable { ended.complete(std::nullopt); });
  co_return co_await ended.future();
}

QCoro::Task<> AppController::endOnFatalFailure(QString why) {
  if (exited_ || exitCode_ != 0) co_return;
  exitCode_ = 1;
  commonPrint().log(QStringLiteral("Norvale cannot go on: ") + why + QStringLiteral("; the client ends"), LogLevel::error);
  // An exit under way ends with this code too.
  if (exiting_) co_return;
  QPointer<AppController> self(this);
  if (!options_.serviceMode) {
    // A message box: the window may show no page yet, and the client ends when it is closed.
    auto told = options_.ports.dialogs->showFailureBox(QStringLiteral("Norvale"),
                                                       AppLocalizations::current().cannotRun(why));
    co_await std::move(told);
    if (!self) co_return;
  }
  co_await handleExit();
}

void AppController::exitNow() {
  if (exited_) return;
  exited_ = true;
  watchdog_.reset();
  options_.ports.window->exitProcess(exitCode_);
}
