// AppController: the settings on disk. Saving (a refusal is told once) and
// clearing them.

#include "controller/app_controller.h"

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
  if (store().saveConfig(globalState().config)) {
    saveFailureTold_ = false;
    co_return;
  }
  const QString reason = store().isInit() ? store().lastWriteError() : QStringLiteral("the settings store did not open");
  commonPrint().log(QStringLiteral("the settings could not be saved: ") + reason, LogLevel::warning);
  // A store that did not open is the damaged-store question's matter.
  if (saveFailureTold_ || !store().isInit()) co_return;
  saveFailureTold_ = true;
  // Which file and why, in the window's language.
  globalState().showNotifier(
      AppLocalizations::current().settingsNotSaved(fileWriteFailureText(store().filePath(), store().lastWrite())));
}

void AppController::savePreferencesDebounce() {
  runDebounced(
      FunctionTag::savePreferences, QStringLiteral("Saving the settings"),
      [](AppController& controller) { return controller.savePreferences(); }, kSaveDebounce);
}

QCoro::Task<std::optional<QString>> AppController::handleClear() {
  if (!store().clearPreferences()) {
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
