/*
 * Loads a module by its full path in the program's own folder.
 */
#include "common/module_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool loadModuleBeside(QLibrary& library, const QString& name) {
  // Before the application object exists, the program's own folder.
  const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  // If the folder cannot be found, the bare name is left to the system's library search.
  library.setFileName(folder.isEmpty() ? name : QDir(folder).filePath(name));
  return library.load();
}
