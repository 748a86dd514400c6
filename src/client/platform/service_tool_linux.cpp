#include "platform/service_tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "platform/service_commands.h"

namespace platform::service_tool {
namespace {

// Single-quoted for /bin/sh; the whole script then travels inside one pair of
// double quotes, so neither kind of quote may appear in a path.
std::optional<QString> shellWord(const QString& path) {
  if (!isShellSafePath(path) || path.contains(QLatin1Char('\''))) return std::nullopt;
  // The quotes keep a path with blanks together as one word.
  return QLatin1Char('\'') + path + QLatin1Char('\'');
}

}  // namespace

QString path() {
  const auto configured = qEnvironmentVariable("NORVALE_SERVICE_TOOL");
  // A variable that is set but empty counts as not set.
  if (!configured.isEmpty()) return configured;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumvikServiceManager"));
}

std::optional<ShellCommand> installCommand(bool reinstall, const QString& helperPath) {
  const auto tool = shellWord(path());
  const auto helper = shellWord(helperPath);
  // The tool's path is checked like the helper's, since it may come from the environment.
  if (!tool || !helper) return std::nullopt;
  const auto service = QString::fromLatin1(kHelperServiceName);
  QStringList steps;
  if (reinstall) {
    steps << QStringList{*tool, QStringLiteral("stop"), service}.join(QLatin1Char(' '))
          << QStringList{*tool, QStringLiteral("delete"), service}.join(QLatin1Char(' '));
  }
  // Create and start form one step joined by "&&", so the start depends on the create. Steps are
  // joined by "; " instead, so a failed stop or delete still lets the create run.
  steps << QStringList{*tool, QStringLiteral("create"), service, QStringLiteral("binPath="), *helper,
                       QStringLiteral("start="), QStringLiteral("auto"), QStringLiteral("&&"), *tool,
                       QStringLiteral("start"), service}
               .join(QLatin1Char(' '));
  return ShellCommand{QStringLiteral("/bin/sh"),
                      QStringLiteral("-c \"") + steps.join(QStringLiteral("; ")) + QLatin1Char('"')};
}

}  // namespace platform::service_tool
