#pragma once

#include <QString>
#include <cstdint>

// Administrator rights of the running client and elevated starts.
//
// The Linux stand-in: the process counts as elevated when NORVALE_ELEVATED is
// "1" (not when "0"), else when it runs as root. An elevated start runs the
// program directly, or through the runner named by NORVALE_ELEVATION_RUNNER
// (an absolute path; the program and its arguments are appended to its words).
namespace platform::elevation {

// IsUserAnAdmin() != 0.
[[nodiscard]] bool isUserAnAdmin();

// ShellExecuteW(no owner, "runas", program, arguments, no directory, SW_SHOWNORMAL):
// the shell's result code, greater than 32 when the start was accepted. Returns
// once the program started (or the consent prompt was answered); does not wait
// for the program to end. `arguments` is one Windows command-line text.
[[nodiscard]] std::intptr_t shellExecuteRunas(const QString& program, const QString& arguments);

}  // namespace platform::elevation
