#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "process/child_process.h"
#include "process/log_ring.h"

namespace lumvik {

// The body of POST /start: the program to start and its single argument.
struct StartParams {
  std::string path;
  std::string arg;
};

// The one program that the service started, if any. A start checks the program's digest,
// terminates the recorded program and records the new one in one holding of the slot's lock,
// so overlapping starts never leave a program running unrecorded.
class ChildSlot {
 public:
  ChildSlot(std::string allowedSha256, std::shared_ptr<LogRing> log);
  // Terminates the recorded program (the service itself never destroys its slot).
  ~ChildSlot();
  ChildSlot(const ChildSlot&) = delete;
  ChildSlot& operator=(const ChildSlot&) = delete;

  // The empty text when the program was started; otherwise the refusal or failure text.
  [[nodiscard]] std::string handleStart(StartParams params);
  // Terminates and forgets the recorded program, if any. Always the empty text.
  std::string stopProcess();

  // The recorded program's process id, for diagnostics and tests.
  [[nodiscard]] std::optional<long> recordedProcessId() const;

 private:
  [[nodiscard]] std::string refusal(const std::string& computed) const;

  const std::string allowedSha256_;
  const std::shared_ptr<LogRing> log_;
  mutable std::mutex mutex_;
  std::optional<ChildProcess> record_;
};

// Whether `arg` is a port in canonical decimal form: 1 to 65535, no sign, no leading zero.
[[nodiscard]] bool isPortArgument(const std::string& arg);

inline constexpr std::string_view kBadArgumentText =
    "The argument must be a decimal port number from 1 to 65535.";

}  // namespace lumvik
