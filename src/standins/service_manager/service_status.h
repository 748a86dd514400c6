#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumvik::manager {

inline constexpr uint32_t kStopped = 1;
inline constexpr uint32_t kStartPending = 2;
inline constexpr uint32_t kRunning = 4;

inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorInvalidParameter = 87;
inline constexpr int kErrorInvalidName = 123;
inline constexpr int kErrorInvalidServiceControl = 1052;
inline constexpr int kErrorServiceRequestTimeout = 1053;
inline constexpr int kErrorServiceAlreadyRunning = 1056;
inline constexpr int kErrorServiceDisabled = 1058;
inline constexpr int kErrorServiceDoesNotExist = 1060;
inline constexpr int kErrorServiceCannotAcceptControl = 1061;
inline constexpr int kErrorServiceNotActive = 1062;
inline constexpr int kErrorProcessAborted = 1067;
inline constexpr int kErrorServiceMarkedForDelete = 1072;
inline constexpr int kErrorServiceExists = 1073;

// A service's status as the service control manager keeps it.
struct ServiceStatus {
  uint32_t type = 0x10;
  uint32_t state = kStopped;
  uint32_t accepted = 0;
  uint32_t win32ExitCode = 0;
  uint32_t specificExitCode = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
  long pid = 0;
};

// "STATUS <type> <state> <accepted> <exit> <specific> <checkpoint> <hint> [<pid>]"
[[nodiscard]] std::string statusLine(const ServiceStatus& status);
[[nodiscard]] std::optional<ServiceStatus> parseStatusLine(const std::string& line);

// The status block that `sc` prints; `withProcess` adds the PID and FLAGS lines.
[[nodiscard]] std::string formatStatus(const std::string& name, const ServiceStatus& status,
                                       bool withProcess);

// "[SC] <call> FAILED <code>:\n\n<message>\n\n"
[[nodiscard]] std::string formatFailure(const std::string& call, int code);

}  // namespace lumvik::manager
