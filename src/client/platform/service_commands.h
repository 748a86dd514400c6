#pragma once

#include <QString>
#include <optional>

// Command texts for the Windows helper service, built as pure functions so the
// exact texts can be checked on any system.

inline constexpr auto kHelperServiceName = "lumvikHelperService";
inline constexpr auto kHelperProgramName = "lumvikHelperService.exe";

// `path` with Windows separators: every "/" becomes "\\" (Qt reports paths with "/").
[[nodiscard]] QString windowsPath(const QString& path);

// `systemDir` joined with a program's file name, e.g. "C:\\Windows\\System32\\sc.exe".
[[nodiscard]] QString systemProgramPath(const QString& systemDir, const QString& fileName);

// The argument text of the elevated "cmd.exe" that installs and starts the
// helper service (after killing the running helper and deleting the old service
// when `reinstall`):
//   /c [<sys>\taskkill.exe /F /IM lumvikHelperService.exe & <sys>\sc.exe delete lumvikHelperService &]
//      <sys>\sc.exe create lumvikHelperService binPath= "<helperPath>" start= auto && <sys>\sc.exe start lumvikHelperService
// Both paths are written with Windows separators.
// The tools are named by their full system paths so that no planted program runs
// elevated. None when the helper path is empty or holds a character that the
// command shell would interpret inside quotes (" % ^ & | < > or a line break), or
// when the system directory holds a blank or any of those.
[[nodiscard]] std::optional<QString> helperInstallArguments(bool reinstall, const QString& helperPath,
                                                            const QString& systemDir);

// The characters refused in a path that goes into a command-shell line.
[[nodiscard]] bool isShellSafePath(const QString& path);
