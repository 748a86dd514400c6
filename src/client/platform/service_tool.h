#pragma once

#include <QString>
#include <optional>

// The system's service tool and the elevated command that installs the helper.
//
// Windows: "sc.exe" and "cmd.exe" from the system directory. The Linux stand-in:
// the stand-in service manager (NORVALE_SERVICE_TOOL, else "lumvikServiceManager"
// beside the client's executable), speaking the same command words, run through
// "/bin/sh" for the install.
namespace platform::service_tool {

// The program that answers "query <service>".
[[nodiscard]] QString path();

struct ShellCommand {
  QString program;
  QString arguments;  // one command-line text
};

// The command that, started with administrator rights, (re)installs and starts
// the helper service from `helperPath`. None when the path cannot be used safely.
[[nodiscard]] std::optional<ShellCommand> installCommand(bool reinstall, const QString& helperPath);

}  // namespace platform::service_tool
