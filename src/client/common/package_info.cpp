/*
 * Joins three parts with single spaces into the user agent; the overload without a version passes
 * the application's version to the other.
 */
#include "common/package_info.h"

#include <QCoreApplication>
#include <QStringList>

QString PackageInfoExtension::ua(const QString& version) {
  return QStringList{QStringLiteral("lumvik") + QStringLiteral("/v") + version, QStringLiteral("karvo-verge"),
                     QStringLiteral("Platform/windows")}
      .join(QLatin1Char(' '));
}

QString PackageInfoExtension::ua() { return ua(QCoreApplication::applicationVersion()); }
