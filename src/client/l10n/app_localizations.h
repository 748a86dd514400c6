#pragma once

#include <QString>

#include "l10n/app_locale.h"
#include "l10n/message_getters.h"

// The client's localised texts, in the current locale with English as the fallback.
//
// Every text follows the catalogue's current locale at the moment of the call, so any two
// instances give the same texts; an instance is an empty value and may be kept anywhere.
//
//   AppLocalizations::load(locale);                 // start-up, and on a language change
//   const auto l10n = AppLocalizations::current();
//   l10n.loading();                                 // "Loading..."
//   l10n.emptyTip(l10n.port());                     // "Port cannot be empty"
//   AppLocalizations::messageForKey("action_mode"); // a key computed at run time
//
// A locale without a table (say "de_DE") gives the English texts; a key that the current
// table lacks gives its English text, and a run-time key that no table holds gives the key.
// Used on the user-interface thread only.
class AppLocalizations {
 public:
  // Makes `locale` current: registers its table when one matches (en, ja, ru, zh_CN; "ja_JP"
  // finds "ja") and sets the current locale name even when none does. When the name changes,
  // a QEvent::LanguageChange goes to the application, which passes it to every widget.
  static AppLocalizations load(const AppLocale& locale);

  // The instance made by the latest load(). Reading it before any load() is a programming
  // error and ends the process.
  [[nodiscard]] static AppLocalizations current();

  // The current table's text of a key computed at run time ("global", "action_mode",
  // "tonalSpotScheme", "logsDesc"); the key itself when the current locale has no text for it.
  [[nodiscard]] static QString messageForKey(const QString& key);

  // The locale name texts currently follow, e.g. "en", "ja_JP" or "zh_CN".
  [[nodiscard]] static QString localeName();

#define NORVALE_L10N_DECLARE_GETTER(getter, key) [[nodiscard]] QString getter() const;
  NORVALE_L10N_GETTERS(NORVALE_L10N_DECLARE_GETTER)
#undef NORVALE_L10N_DECLARE_GETTER

  // Sentences about a field or item; `label` is its already localised name (or empty).
  [[nodiscard]] QString deleteMultipTip(const QString& label) const;
  [[nodiscard]] QString deleteTip(const QString& label) const;
  [[nodiscard]] QString details(const QString& label) const;
  [[nodiscard]] QString emptyTip(const QString& label) const;
  [[nodiscard]] QString existsTip(const QString& label) const;
  [[nodiscard]] QString nullTip(const QString& label) const;
  [[nodiscard]] QString numberTip(const QString& label) const;
  // A text that must stay on one line holds a line break.
  [[nodiscard]] QString oneLineTip(const QString& label) const;
  [[nodiscard]] QString portTip(const QString& label) const;
  [[nodiscard]] QString portInUseTip(const QString& port) const;
  // Stored settings that could not be read; `paths` says where they were kept.
  [[nodiscard]] QString settingsRecovered(const QString& paths) const;
  // The settings could not be saved; `reason` is the write's error.
  [[nodiscard]] QString settingsNotSaved(const QString& reason) const;
  // Clearing the data could not empty the store; `reason` is the write's error.
  [[nodiscard]] QString storeNotCleared(const QString& reason) const;
  // Clearing the data could not delete `paths` (the profile files' folder, or
  // config.yaml): the system refused it, or it failed for another reason.
  [[nodiscard]] QString filesNotClearedDenied(const QString& paths) const;
  [[nodiscard]] QString filesNotClearedFailed(const QString& paths) const;
  // The single-instance lock could not be opened; `reason` names the file and why.
  [[nodiscard]] QString lockUnavailable(const QString& reason) const;
  // A failure the client cannot run past ends it; `reason` says what failed.
  [[nodiscard]] QString cannotRun(const QString& reason) const;
  // A step of the proxy's start that failed; `detail` says why, in the
  // kernel's or the system's words.
  [[nodiscard]] QString proxyStartNoKernel(const QString& detail) const;
  [[nodiscard]] QString proxyStartNotApplied(const QString& detail) const;
  [[nodiscard]] QString proxyStartNotInitialised(const QString& detail) const;
  // The kernel could not be started while no start was asked for.
  [[nodiscard]] QString proxyStateNoKernel(const QString& detail) const;
  // A set-up that failed while no start was asked for, by what became of it;
  // `words` says why, in the kernel's, the system's or the script's words.
  [[nodiscard]] QString setupNotAppliedPutBack(const QString& words) const;
  [[nodiscard]] QString setupNotAppliedKept(const QString& words) const;
  [[nodiscard]] QString setupNotAppliedYet(const QString& words) const;
  // A live setting the kernel did not take, by what became of it.
  [[nodiscard]] QString liveSettingPutBack(const QString& words) const;
  [[nodiscard]] QString liveSettingKept(const QString& words) const;
  // A profile from an address or a file that the kernel's check refused.
  [[nodiscard]] QString profileImportRefused(const QString& words) const;
  // A profile's preview that could not be made (it shows no configuration).
  [[nodiscard]] QString profilePreviewNotMade(const QString& words) const;
  [[nodiscard]] QString urlTip(const QString& label) const;
  // The question before a profile is made from an address handed to the client.
  [[nodiscard]] QString linkProfileQuestion(const QString& url) const;

  // Relative ages of a whole count, in the plural form the current language wants.
  [[nodiscard]] QString daysAgo(qint64 count) const;
  [[nodiscard]] QString hoursAgo(qint64 count) const;
  [[nodiscard]] QString minutesAgo(qint64 count) const;
  [[nodiscard]] QString monthsAgo(qint64 count) const;
  [[nodiscard]] QString yearsAgo(qint64 count) const;
};
