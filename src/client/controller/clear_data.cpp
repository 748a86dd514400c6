#include "controller/clear_data.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "account/auth/auth_service.h"
#include "cells/cell.h"
#include "common/app_path.h"
#include "common/print.h"
#include "controller/app_controller.h"
#include "controller/error_text.h"
#include "l10n/app_localizations.h"
#include "providers/computed_cells.h"
#include "state/global_state.h"

namespace {

// Deletes a file or folder of the home directory; a path outside it (also one
// that a link leads out of) is never touched. False when something stayed.
bool deleteInsideHome(const QString& path, const QString& home) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (!AppPath::isInside(path, home)) return false;
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

void logClear(const QString& text, LogLevel level = LogLevel::info) {
  commonPrint().log(QStringLiteral("clear data: ") + text, level);
}

}  // namespace

QCoro::Task<> clearAllData(AppController& controller) {
  QPointer<AppController> self(&controller);
  // 1. The store and the settings in memory; a store that cannot be emptied
  //    keeps everything as it was, and the user learns why.
  auto clearing = controller.handleClear();
  if (const std::optional<QString> failure = co_await std::move(clearing)) {
    globalState().showNotifier(AppLocalizations::current().storeNotCleared(*failure));
    co_return;
  }
  if (!self) co_return;

  // 1b. A new installation runs no proxy and sets no system proxy; the
  //     sign-in page the window returns to has no button that would stop
  //     them. A start under way is stopped too.
  if (controller.runState() != ProxyRunState::stopped) {
    try {
      co_await controller.updateStatus(false);
    } catch (...) {
      logClear(QStringLiteral("the proxy did not stop: ") + errorText(std::current_exception()), LogLevel::warning);
    }
    if (!self) co_return;
  }

  // 2. The kernel takes the new settings now. A set-up of the former profile
  //    that runs ends first (or is overtaken before it writes), and the one the
  //    settings change asked for later finds its inputs taken.
  try {
    co_await controller.applyProfile(true);
  } catch (...) {
    logClear(QStringLiteral("the set-up with the default settings failed: ") + errorText(std::current_exception()),
             LogLevel::warning);
  }
  if (!self) co_return;
  const auto& applied = globalState().appliedSetupState;
  const bool defaultsTaken = controller.kernelSetUp() && applied && !applied->profileId;

  // 3. The files. The profiles folder holds the providers folder too; a
  //    config.yaml that the kernel did not take from the new settings may hold
  //    the former profile's nodes.
  QStringList paths{appPath().profilesPath()};
  if (!defaultsTaken) paths << appPath().configFilePath();
  auto deleting = QtConcurrent::run([paths, home = appPath().homeDirPath()] {
    QStringList kept;
    for (const auto& path : paths)
      if (!deleteInsideHome(path, home)) kept << path;
    return kept;
  });
  const QStringList kept = co_await std::move(deleting);
  for (const auto& path : kept) logClear(QStringLiteral("could not delete ") + path, LogLevel::warning);

  // 4. The account's login held in memory; its end takes the window back to
  //    the account gate's sign-in page.
  co_await AuthService::logout();
  logClear(QStringLiteral("profile files and the account's login cleared"));
}
