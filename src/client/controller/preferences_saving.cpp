// AppController: the settings on disk. Saving (a refusal is told until the
// user has read it or a later save lands) and clearing them.

#include "controller/app_controller.h"

#include <QPointer>
#include <QScopeGuard>
#include <utility>

#include "common/preferences.h"
#include "common/file_reasons.h"
#include "common/detached.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "state/message_queue.h"
#include "controller/startup.h"

namespace {

constexpr std::chrono::milliseconds kSaveDebounce{3000};

}  // namespace

QCoro::Task<bool> AppController::savePreferences() {
  auto saving = saveSettings();
  const auto saved = co_await std::move(saving);
  // Superseded in the end only when a clear dropped what it carried.
  co_return saved.stored() || saved.kind == Preferences::SaveOutcome::Kind::superseded;
}

QCoro::Task<Preferences::SaveOutcome> AppController::saveSettings() {
  using Kind = Preferences::SaveOutcome::Kind;
  QPointer<AppController> self(this);
  // The settings held while the store is being cleared are the old ones: what
  // is written is what follows the clear.
  while (clearing_) {
    auto cleared = clearing_->future();
    co_await std::move(cleared);
    if (!self) co_return Preferences::SaveOutcome{Kind::superseded, {}};
  }
  commonPrint().log(QStringLiteral("save preferences"));
  const std::uint64_t number = ++savesAsked_;
  // The settings are copied here; their text is made and written on the store's writer.
  auto saving = store().saveConfigInBackground(globalState().config);
  const auto saved = co_await std::move(saving);
  if (!self) co_return saved;
  if (saved.kind != Kind::superseded) {
    settleSaves(number, saved);
    tellSaveOutcome(saved);
    co_return saved;
  }
  // A newer save carries these settings, or a clear dropped them: its outcome
  // is this one's.
  while (savesSettled_ < number) {
    auto settled = saveSettled_.future();
    co_await std::move(settled);
    if (!self) co_return saved;
  }
  co_return settledOutcome_;
}

void AppController::settleSaves(std::uint64_t number, const Preferences::SaveOutcome& outcome) {
  if (number >= savesSettled_) {
    savesSettled_ = number;
    settledOutcome_ = outcome;
  }
  std::exchange(saveSettled_, Completer<void>()).complete();
}

void AppController::tellSaveOutcome(const Preferences::SaveOutcome& saved) {
  using Kind = Preferences::SaveOutcome::Kind;
  if (saved.stored()) {
    // What the notice said is no longer true.
    globalState().cancelNotifier(std::exchange(saveFailureNotice_, QString()));
    return;
  }
  const QString reason = saved.kind == Kind::unavailable ? QStringLiteral("the settings store did not open")
                         : saved.kind == Kind::pinned
                             ? QStringLiteral("the unreadable stored settings have no backup")
                             : saved.write.error;
  commonPrint().log(QStringLiteral("the settings could not be saved: ") + reason, LogLevel::warning);
  // A store that did not open is the damaged-store question's matter.
  if (saved.kind == Kind::unavailable) return;
  // Shown or waiting already: it says the same.
  if (globalState().holdsNotifier(saveFailureNotice_)) return;
  // Which file and why, in the window's language, until the user has read it.
  saveFailureNotice_ = globalState().showNotifier(
      AppLocalizations::current().settingsNotSaved(fileWriteFailureText(store().filePath(), saved.write)), std::nullopt,
      MessageQueue::Stay::untilDismissed);
}

void AppController::savePreferencesDebounce() {
  runDebounced(
      FunctionTag::savePreferences, QStringLiteral("Saving the settings"),
      [](AppController& controller) -> QCoro::Task<> { co_await controller.savePreferences(); }, kSaveDebounce);
}

QCoro::Task<std::optional<QString>> AppController::handleClear() {
  QPointer<AppController> self(this);
  // Saves asked for until the settings in memory are the defaults wait: the
  // settings they would write are the old ones.
  Completer<void> clearing;
  clearing_ = clearing;
  const auto ended = qScopeGuard([self, clearing]() mutable {
    if (self) self->clearing_.reset();
    clearing.complete();
  });
  const std::uint64_t dropped = savesAsked_;
  // Settings saves still waiting are dropped, a write under way ends first:
  // nothing of the old settings comes back.
  auto clearingStore = store().clearPreferencesInBackground();
  const bool cleared = co_await std::move(clearingStore);
  if (!self) co_return std::nullopt;
  if (!cleared) {
    // The saves the clear dropped are made by a new one, of the settings kept.
    runDetached(savePreferences(), QStringLiteral("Saving the settings"));
    const QString reason = store().lastWriteError();
    commonPrint().log(QStringLiteral("the store could not be cleared: ") + reason, LogLevel::warning);
    // What the user can do depends on the cause: free space, or allow the writing.
    QString cause;
    switch (store().lastWriteCause()) {
      case platform::FileWriteCause::noSpace:
        cause = AppLocalizations::messageForKey(QStringLiteral("storeNoSpace"));
        break;
      case platform::FileWriteCause::denied:
        cause = AppLocalizations::messageForKey(QStringLiteral("storeDenied"));
        break;
      case platform::FileWriteCause::none:
      case platform::FileWriteCause::other:
        cause = AppLocalizations::messageForKey(QStringLiteral("storeWriteFailed"));
        break;
    }
    // The file it is about; with the reason the write gave where the cause
    // above does not already say it.
    const bool told = store().lastWriteCause() == platform::FileWriteCause::noSpace ||
                      store().lastWriteCause() == platform::FileWriteCause::denied;
    const QString detail = told ? store().filePath() : fileWriteFailureText(store().filePath(), store().lastWrite());
    co_return QStringLiteral("%1 (%2)").arg(cause, detail);
  }
  commonPrint().log(QStringLiteral("clear preferences"));
  // Through the cells, so that no screen or computed cell keeps the old settings.
  resetAppSettings();
  // The saves asked for before it were dropped on purpose.
  settleSaves(dropped, Preferences::SaveOutcome{Preferences::SaveOutcome::Kind::superseded, {}});
  co_return std::nullopt;
}

QCoro::Task<bool> writeSettingsNow() {
  auto* controller = qobject_cast<AppController*>(globalState().appController());
  if (!controller) co_return true;
  auto saving = controller->savePreferences();
  co_return co_await std::move(saving);
}
