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
#include "l10n/message_text.h"
#include "providers/computed_cells.h"
#include "state/global_state.h"
#include "state/message_queue.h"

namespace {

namespace fs = std::filesystem;

// What a deletion left: the paths that stayed, with why, and the links that
// were removed while what they led to stays (the link's path, where it led).
struct Left {
  std::vector<std::pair<QString, std::error_code>> kept;
  std::vector<std::pair<QString, QString>> behindLinks;
};

// Deletes `path` and, for a folder, everything in it; a link in it is removed,
// never followed (where it led is noted in `left`). Goes on past a failure, so
// that what can go goes; the first failure's error, none when nothing stayed.
std::error_code removeTree(const fs::path& path, Left& left) {
  std::error_code first;
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
  if (fs::is_symlink(status)) {
    std::error_code unresolved;
    const fs::path target = fs::canonical(path, unresolved);
    if (!unresolved)
      left.behindLinks.emplace_back(QString::fromStdU16String(path.u16string()),
                                    QString::fromStdU16String(target.u16string()));
  } else if (fs::is_directory(status)) {
    fs::directory_iterator entries(path, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
      if (const auto failed = removeTree(entries->path(), left); failed && !first) first = failed;
    }
    if (error && !first) first = error;
  }
  if (!fs::remove(path, error) && error && !first) first = error;
  return first;
}

// Whether `path` itself (not what it may link to) lies in the home directory.
bool ownPlaceInHome(const QString& path, const QString& home) {
  const QString canonicalHome = QFileInfo(home).canonicalFilePath();
  const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
  return !canonicalHome.isEmpty() && !folder.isEmpty() &&
         (folder == canonicalHome || folder.startsWith(canonicalHome + QLatin1Char('/')));
}

// Deletes a file or folder of the home directory; nothing outside it is
// touched: a link there is removed, and what it leads to stays. What stayed
// goes into `left`.
void deleteInsideHome(const QString& path, const QString& home, Left& left) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return;
  if (!ownPlaceInHome(path, home)) {
    left.kept.emplace_back(path, std::make_error_code(std::errc::operation_not_supported));
    return;
  }
  if (const std::error_code error = removeTree(info.filesystemFilePath(), left)) left.kept.emplace_back(path, error);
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
    // The user must read it: it stays until closed.
    globalState().showNotifier(AppLocalizations::current().storeNotCleared(*failure), std::nullopt,
                               MessageQueue::Stay::untilDismissed);
    co_return;
  }
  if (!self) co_return;

  // 1b. A new installation runs no proxy and sets no system proxy; the
  //     sign-in page the window returns to has no button that would stop
  //     them. A start under way is stopped too, and what was said about the
  //     proxy (a failed start, a lost kernel, with its Start) goes.
  try {
    co_await controller.handleSessionEnd();
  } catch (...) {
    logClear(QStringLiteral("the proxy did not stop: ") + errorText(std::current_exception()), LogLevel::warning);
  }
  if (!self) co_return;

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
    Left left;
    for (const auto& path : paths) deleteInsideHome(path, home, left);
    // What a link led to and the deletion took anyway (a link to a file of
    // the profiles folder) is gone: only what stays is told.
    std::erase_if(left.behindLinks, [](const auto& link) { return !QFileInfo::exists(link.second); });
    // The checks' files a killed check left: whole copies of profiles. Only
    // their exact names, only in the real temp folder.
    removeOwnLeftovers(home, {temp});
    return left;
  });
  const Left left = co_await std::move(deleting);

  // 4. The account's login held in memory; its end takes the window back to
  //    the account gate's sign-in page. The store no longer holds it.
  co_await AuthService::logout();
  if (left.kept.empty() && left.behindLinks.empty()) {
    logClear(QStringLiteral("profile files and the account's login cleared"));
    co_return;
  }
  // What stayed is told, until the user closes the notice: the profiles'
  // nodes and passwords are still on the disk.
  const auto l10n = AppLocalizations::current();
  QStringList told;
  if (!left.kept.empty()) {
    QStringList keptPaths;
    bool denied = false;
    for (const auto& [path, error] : left.kept) {
      logClear(QStringLiteral("could not delete %1: %2").arg(path, QString::fromLocal8Bit(error.message())),
               LogLevel::warning);
      keptPaths << path;
      denied = denied || isDenied(error);
    }
    const QString listed = keptPaths.join(QStringLiteral(", "));
    told << (denied ? l10n.filesNotClearedDenied(listed) : l10n.filesNotClearedFailed(listed));
  }
  for (const auto& [link, target] : left.behindLinks) {
    logClear(QStringLiteral("%1 was a link: only the link was removed, %2 stays").arg(link, target), LogLevel::warning);
    told << message_text::sentence(QStringLiteral("filesNotClearedLink"), {link, target});
  }
  logClear(QStringLiteral("not finished: the settings and the account's login are reset, but files stayed"),
           LogLevel::warning);
  globalState().showNotifier(told.join(QLatin1Char(' ')), std::nullopt, MessageQueue::Stay::untilDismissed);
}
