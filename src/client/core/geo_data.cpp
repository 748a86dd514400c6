#include "core/geo_data.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "common/app_path.h"

QStringList defaultGeoAssetDirs() {
  return {QStringLiteral(":/assets/data"),
          QDir(appPath().executableDirPath()).filePath(QStringLiteral("assets/data"))};
}

std::optional<QByteArray> loadGeoAsset(const QString& name, const QStringList& dirs) {
  if (std::find(kGeoDataFileNames.begin(), kGeoDataFileNames.end(), name) == kGeoDataFileNames.end())
    return std::nullopt;
  for (const auto& dir : dirs) {
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
  }
#ifdef Q_OS_WIN
  // The real kernel needs the real files: a missing one is a broken installation.
  return std::nullopt;
#else
  // The stand-in kernel reads no geo data; a marker file is all it needs.
  return QByteArray("lumvik stand-in geo data: ") + name.toUtf8() + '\n';
#endif
}
