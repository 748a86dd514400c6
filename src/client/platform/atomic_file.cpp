#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

bool isLeftoverTempName(const QString& name) {
  // "<name>.tmp-" and a random 64-bit number in base 36, as the write names it.
  static const QRegularExpression pattern(QStringLiteral("^.+\\.tmp-[0-9a-z]{1,13}$"));
  return pattern.match(name).hasMatch();
}

QStringList removeLeftoverTempFiles(const QStringList& folders) {
  QStringList removed;
  for (const auto& folder : folders) {
    const QDir dir(folder);
    for (const auto& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      // A link is never a temporary file of the write, whatever its name.
      if (info.isSymLink() || !info.isFile() || !isLeftoverTempName(info.fileName())) continue;
      if (QFile::remove(info.absoluteFilePath())) removed << info.absoluteFilePath();
    }
  }
  return removed;
}

}  // namespace platform
