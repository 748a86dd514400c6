#include "platform/elevation.h"

#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace platform::elevation {
namespace {

// Result codes as the Windows shell gives them.
constexpr std::intptr_t kStarted = 42;
constexpr std::intptr_t kFileNotFound = 2;

}  // namespace

bool isUserAnAdmin() {
  const auto forced = qEnvironmentVariable("NORVALE_ELEVATED");
  if (forced == QLatin1String("1")) return true;
  if (forced == QLatin1String("0")) return false;
  return geteuid() == 0;
}

std::intptr_t shellExecuteRunas(const QString& program, const QString& arguments) {
  auto words = QProcess::splitCommand(qEnvironmentVariable("NORVALE_ELEVATION_RUNNER"));
  words << program << QProcess::splitCommand(arguments);
  const auto executable = words.takeFirst();
  if (!QFileInfo(executable).isAbsolute()) return kFileNotFound;
  return QProcess::startDetached(executable, words) ? kStarted : kFileNotFound;
}

}  // namespace platform::elevation
