#include "controller/clear_data.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "account/auth/auth_service.h"
#include "cells/cell.h"
#include "common/app_path.h"
#include "common/print.h"
#include "controller/app_controller.h"
#include "controller/error_text.h"
#include "controller/startup.h"
#include "l10n/app_localizations.h"
#include "providers/computed_cells.h"
#include "state/global_state.h"

namespace {

namespace fs = std::filesystem;

// Deletes `path` and, for a folder, everything in it; a link in it is removed,
// never followed. Goes on past a failure, so that what can go goes; the first
// failure's error, none when nothing stayed.
std::error_code removeTree(const fs::path& path) {
  std::error_code first;
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
  if (fs::is_directory(status)) {
    fs::directory_iterator entries(path, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
      if (const auto failed = removeTree(entries->path()); failed && !first) first = failed;
    }
    if (error && !first) first = error;
  }
  if (!fs::remove(path, error) && error && !first) first = error;
  return first;
}

// Deletes a file or folder of the home directory; a path outside it (also one
// that a link leads out of) is never touched. Why something stayed, or none.
std::optional<std::error_code> deleteInsideHome(const QString& path, const QString& home) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return std::nullopt;
  if (!AppPath::isInside(path, home)) return std::make_error_code(std::errc::operation_not_supported);
  const std::error_code error = removeTree(info.filesystemFilePath());
  if (!error) return std::nullopt;
  return error;
}

// Whether the system refused the deletion: the user may not change the folder.
bool isDenied(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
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
  auto deleting = QtConcurrent::run([paths, home = appPath().homeDirPath(), temp = appPath().tempPath()] {
    std::vector<std::pair<QString, std::error_code>> kept;
    for (const auto& path : paths)
      if (const auto error = deleteInsideHome(path, home)) kept.emplace_back(path, *error);
    // The checks' files a killed check left: whole copies of profiles. Only
    // their exact names, only in the real temp folder.
    removeOwnLeftovers(home, {temp});
    return kept;
  });
  const auto kept = co_await std::move(deleting);

  // 4. The account's login held in memory; its end takes the window back to
  //    the account gate's sign-in page. The store no longer holds it.
  co_await AuthService::logout();
  if (kept.empty()) {
    logClear(QStringLiteral("profile files and the account's login cleared"));
    co_return;
  }
  // What stayed is told: the profiles' nodes and passwords are still on the disk.
  QStringList keptPaths;
  bool denied = false;
  for (const auto& [path, error] : kept) {
    logClear(QStringLiteral("could not delete %1: %2").arg(path, QString::fromLocal8Bit(error.message())),
             LogLevel::warning);
    keptPaths << path;
    denied = denied || isDenied(error);
  }
  logClear(QStringLiteral("not finished: the settings and the account's login are reset, but %1 stayed")
               .arg(keptPaths.join(QStringLiteral(", "))),
           LogLevel::warning);
  const auto l10n = AppLocalizations::current();
  const QString listed = keptPaths.join(QStringLiteral(", "));
  globalState().showNotifier(denied ? l10n.filesNotClearedDenied(listed) : l10n.filesNotClearedFailed(listed));
}
