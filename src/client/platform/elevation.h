#pragma once

#include <QString>
#include <cstdint>

// Administrator rights of the running client and elevated starts.
//
// The Linux stand-in: the process counts as elevated when NORVALE_ELEVATED is
// "1" (not when "0"), else when it runs as root. An elevated start runs the
// program directly, or through the runner named by NORVALE_ELEVATION_RUNNER
// (an absolute path; the program and its arguments are appended to its words).
// A program path in double quotes stands for the path, as for the shell.
// With NORVALE_ELEVATION_CONSENT naming a file, the start first waits, as the
// consent prompt holds the shell's call, until that file holds an answer (an
// empty file is one still being written): "yes" accepts,
// anything else (or no answer within 10 s) refuses with code 5.
namespace platform::elevation {

// IsUserAnAdmin() != 0.
[[nodiscard]] bool isUserAnAdmin();

// ShellExecuteW(no owner, "runas", program, arguments, no directory, SW_SHOWNORMAL):
// the shell's result code, greater than 32 when the start was accepted. Returns
// once the program started (or the consent prompt was answered); does not wait
// for the program to end. `arguments` is one Windows command-line text. Blocks
// while the prompt is open: call it off the interface thread (any thread will
// do; on Windows it sets COM up for the call).
[[nodiscard]] std::intptr_t shellExecuteRunas(const QString& program, const QString& arguments);

}  // namespace platform::elevation
