/*
 * Writes the registry entries that make Windows start the running program when a link of a given
 * scheme is opened.
 */
#include "common/protocol.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/registry.h"
#include "platform/service_commands.h"

Protocol& protocol() {
  static Protocol instance;
  return instance;
}

QString Protocol::openCommand(const QString& executablePath) {
  return QLatin1Char('"') + windowsPath(executablePath) + QStringLiteral("\" \"%1\"");
}

QString Protocol::executablePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

void Protocol::registerScheme(const QString& scheme) const {
  const auto key = QStringLiteral("Software\\Classes\\") + scheme;
  // Windows takes the key for a link scheme only when this value is present; its text does not
  // matter.
  platform::registry::setString(key, QStringLiteral("URL Protocol"), QString());
  platform::registry::setString(key + QStringLiteral("\\shell\\open\\command"), QString(), openCommand(executablePath()));
}
