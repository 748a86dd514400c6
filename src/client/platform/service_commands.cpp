/*
 * Builds the command text that installs the helper service on Windows, without running anything.
 * helperInstallArguments first refuses unsuitable paths, then collects full tool paths,
 * subcommands and operators as words and joins them with single blanks.
 */
#include "platform/service_commands.h"

#include <QStringList>

namespace {

constexpr QStringView kShellSpecials = u"\"%^&|<>\r\n";

}  // namespace

QString windowsPath(const QString& path) {
  QString native = path;
  return native.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString systemProgramPath(const QString& systemDir, const QString& fileName) {
  // Trailing separators are dropped so that the join adds exactly one: "C:/Windows/System32/" and
  // "sc.exe" give "C:\Windows\System32\sc.exe".
  auto dir = windowsPath(systemDir);
  while (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  return dir + QLatin1Char('\\') + fileName;
}

bool isShellSafePath(const QString& path) {
  if (path.isEmpty()) return false;
  for (const auto c : path)
    if (kShellSpecials.contains(c) || c.unicode() < 0x20) return false;
  return true;
}

std::optional<QString> helperInstallArguments(bool reinstall, const QString& helperPath, const QString& systemDir) {
  // The tool paths are written without quotes, so a blank in the system directory would split them
  // into two words. The helper path is quoted below and may hold blanks.
  if (!isShellSafePath(helperPath) || !isShellSafePath(systemDir) || systemDir.contains(QLatin1Char(' ')))
    return std::nullopt;
  const auto sc = systemProgramPath(systemDir, QStringLiteral("sc.exe"));
  const auto service = QString::fromLatin1(kHelperServiceName);
  QStringList words{QStringLiteral("/c")};
  if (reinstall) {
    // A single "&" continues whatever the result, so a helper that is not running or a service
    // that does not exist does not stop the reinstall. The "&&" further down starts the service
    // only if it was created.
    words << systemProgramPath(systemDir, QStringLiteral("taskkill.exe")) << QStringLiteral("/F") << QStringLiteral("/IM")
          << QString::fromLatin1(kHelperProgramName) << QStringLiteral("&") << sc << QStringLiteral("delete") << service
          << QStringLiteral("&");
  }
  // The service's image path is stored quoted (`"\"<path>\""`): an unquoted path with blanks
  // would let the service manager run a program planted earlier on that path.
  words << sc << QStringLiteral("create") << service
        << QStringLiteral("binPath= \"\\\"") + windowsPath(helperPath) + QStringLiteral("\\\"\"") << QStringLiteral("start= auto")
        << QStringLiteral("&&") << sc << QStringLiteral("start") << service;
  return words.join(QLatin1Char(' '));
}
