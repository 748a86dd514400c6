#pragma once

// The client's update check: the start-up check (when the setting allows it)
// and the handling of a result from the manual check. The answer comes from the
// account module; a check that could not run says so.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/update_check.h"

class AppController;

// The two dialogs of the check; the window layer shows the real ones.
class UpdateDialogs {
 public:
  virtual ~UpdateDialogs() = default;
  // True: download; false: cancelled; none: dismissed.
  virtual QCoro::Task<std::optional<bool>> showUpdateDialog(bool required, QString latestVersion, QString notes) = 0;
  // `failed`: no answer could be had; otherwise the version is the latest.
  virtual QCoro::Task<> showCheckResultDialog(bool failed) = 0;
};

// The texts of the new-version dialog: the title, "v" and the version, the
// warning of a required update, the notes, cancel (none when required) and download.
struct UpdateNoticeTexts {
  QString title;
  // "v" and the latest version.
  QString version;
  // The warning of a required update; none for an update the user may skip.
  std::optional<QString> warning;
  // Empty: no notes box.
  QString notes;
  // None: no cancel button, and neither a tap outside nor a back request closes the dialog.
  std::optional<QString> cancel;
  QString download;
};
[[nodiscard]] UpdateNoticeTexts updateNoticeTexts(bool required, const QString& latestVersion, const QString& notes);

// The texts of the result dialog.
struct CheckResultTexts {
  QString title;
  QString message;
  QString confirm;
};
[[nodiscard]] CheckResultTexts checkResultTexts(bool failed);

class UpdateCheckOperations {
 public:
  struct Options {
    // Default: the account module's check.
    UpdateChecker checker;
    // Default: the controller's dialog port (the window's drawn dialogs).
    std::shared_ptr<UpdateDialogs> dialogs;
    // Opens an http(s) address in the browser; default the system's.
    std::function<void(const QString&)> openUrl;
  };

  UpdateCheckOperations(AppController& controller, Options options);

  // Does nothing when the setting is off; shows only an available update.
  QCoro::Task<> autoCheckUpdate();
  // Asks the user about an update; with `handleError`, also says that there is
  // none or that the check failed.
  QCoro::Task<> checkUpdateResultHandle(std::optional<UpdateCheckResult> result, bool handleError = false);

 private:
  QPointer<AppController> controller_;
  Options options_;
};
