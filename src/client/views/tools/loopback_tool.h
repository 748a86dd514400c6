#pragma once

// The loopback exemption tool `EnableLoopback`, beside the client's executable.
// It starts elevated only when its SHA-256 equals the digest the build expects;
// a tool that differs is refused and the user is told.

#include <QString>

#include <qcoro/qcorotask.h>

namespace loopback_tool {

enum class Outcome {
  started,   // the shell accepted the elevated start
  declined,  // the start failed or the user declined (logged)
  missing,   // no tool beside the client (logged)
  refused,   // the tool's digest differs from the expected one (notice shown)
};

// The expected digest (64 lower-case hex characters); set once at start-up.
void setExpectedDigest(const QString& sha256);
[[nodiscard]] QString expectedDigest();

// `EnableLoopback` (`.exe` on Windows) in `directory`.
[[nodiscard]] QString programPath(const QString& directory);
// The program text for the shell: the path in double quotes.
[[nodiscard]] QString quotedProgram(const QString& path);

// Checks the tool beside the client and starts it elevated without arguments.
QCoro::Task<Outcome> run();

}  // namespace loopback_tool
