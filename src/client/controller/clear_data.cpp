#include "controller/clear_data.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "account/auth/auth_service.h"
#include "common/app_path.h"
#include "common/print.h"
#include "controller/app_controller.h"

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

}  // namespace

QCoro::Task<> clearAllData(AppController& controller) {
  co_await controller.handleClear();
  // The profiles folder holds the providers folder too.
  const QStringList paths{appPath().profilesPath(), appPath().configFilePath()};
  auto deleting = QtConcurrent::run([paths, home = appPath().homeDirPath()] {
    QStringList kept;
    for (const auto& path : paths)
      if (!deleteInsideHome(path, home)) kept << path;
    return kept;
  });
  const QStringList kept = co_await std::move(deleting);
  for (const auto& path : kept)
    commonPrint().log(QStringLiteral("clear data: could not delete ") + path, LogLevel::warning);
  co_await AuthService::logout();
  commonPrint().log(QStringLiteral("clear data: profile files and the account's login cleared"));
}
