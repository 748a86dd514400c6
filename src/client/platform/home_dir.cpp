#include "platform/home_dir.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString homeDirPath() {
  auto data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // The platform names no data location: keep the files under the user's home
  // rather than in the working directory.
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(data + QLatin1Char('/') + QString::fromLatin1(kApplicationName));
}

}  // namespace platform
