/*
 * Finds the Windows system directory and names sc.exe and cmd.exe by their full paths in it. The
 * install text itself comes from helperInstallArguments, and its refusal is passed on as none.
 */
#include "platform/service_tool.h"

#include <windows.h>

#include <array>

#include "platform/service_commands.h"

namespace platform::service_tool {
namespace {

QString systemDirectory() {
  std::array<wchar_t, MAX_PATH> buffer{};
  const auto length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
  // The call returns 0 on failure and the needed size when the buffer is too small; both fall back
  // to the usual location.
  if (length == 0 || length >= buffer.size()) return QStringLiteral("C:\\Windows\\System32");
  return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(length));
}

}  // namespace

QString path() { return systemProgramPath(systemDirectory(), QStringLiteral("sc.exe")); }

std::optional<ShellCommand> installCommand(bool reinstall, const QString& helperPath) {
  const auto systemDir = systemDirectory();
  auto arguments = helperInstallArguments(reinstall, helperPath, systemDir);
  if (!arguments) return std::nullopt;
  return ShellCommand{systemProgramPath(systemDir, QStringLiteral("cmd.exe")), *std::move(arguments)};
}

}  // namespace platform::service_tool
