// AppController: the settings on disk. Saving (a refusal is told once) and
// clearing them.

#include "controller/app_controller.h"

#include <QPointer>

#include "common/preferences.h"
#include "common/file_reasons.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "controller/startup.h"

namespace {

constexpr std::chrono::milliseconds kSaveDebounce{3000};

}  // namespace

QCoro::Task<> AppController::savePreferences() {
  commonPrint().log(QStringLiteral("save preferences"));
  QPointer<AppController> self(this);
  // The settings are copied here; their text is made and written on the store's writer.
  const auto saved = co_await store().saveConfigInBackground(globalState().config);
  if (!self) co_return;
  using Kind = Preferences::SaveOutcome::Kind;
  if (saved.stored()) {
    saveFailureTold_ = false;
    co_return;
  }
  // A newer save or a clear has these settings' matter in hand.
  if (saved.kind == Kind::superseded) co_return;
  const QString reason = saved.kind == Kind::unavailable ? QStringLiteral("the settings store did not open")
                         : saved.kind == Kind::pinned
                             ? QStringLiteral("the unreadable stored settings have no backup")
                             : saved.write.error;
  commonPrint().log(QStringLiteral("the settings could not be saved: ") + reason, LogLevel::warning);
  // A store that did not open is the damaged-store question's matter.
  if (saveFailureTold_ || saved.kind == Kind::unavailable) co_return;
  saveFailureTold_ = true;
  // Which file and why, in the window's language.
  globalState().showNotifier(
      AppLocalizations::current().settingsNotSaved(fileWriteFailureText(store().filePath(), saved.write)));
}

void AppController::savePreferencesDebounce() {
  runDebounced(
      FunctionTag::savePreferences, QStringLiteral("Saving the settings"),
      [](AppController& controller) { return controller.savePreferences(); }, kSaveDebounce);
}

QCoro::Task<std::optional<QString>> AppController::handleClear() {
  QPointer<AppController> self(this);
  // Settings saves still waiting are dropped: nothing of the old settings comes back.
  const bool cleared = co_await store().clearPreferencesInBackground();
  if (!self) co_return std::nullopt;
  if (!cleared) {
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
  co_return std::nullopt;
}
