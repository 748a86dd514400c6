#pragma once

#include <QLibrary>
#include <QString>

// Loads the module `name` (no prefix or suffix) from the program's own folder
// into `library`; false when it cannot be loaded. A loaded module stays mapped.
bool loadModuleBeside(QLibrary& library, const QString& name);
