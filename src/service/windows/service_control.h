#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The service control manager as the service program sees it: the real one on Windows, the
// stand-in service manager's control channel elsewhere.
namespace lumvik::scm {

inline constexpr uint32_t kServiceWin32OwnProcess = 0x10;
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceRunning = 4;
inline constexpr uint32_t kServiceAcceptStop = 1;
inline constexpr uint32_t kControlStop = 1;
inline constexpr uint32_t kControlInterrogate = 4;
inline constexpr uint32_t kNoError = 0;
inline constexpr uint32_t kErrorCallNotImplemented = 120;
inline constexpr uint32_t kErrorServiceSpecific = 1066;

struct ServiceStatus {
  uint32_t serviceType = kServiceWin32OwnProcess;
  uint32_t currentState = kServiceRunning;
  uint32_t controlsAccepted = kServiceAcceptStop;
  uint32_t win32ExitCode = 0;
  uint32_t serviceSpecificExitCode = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
};

using ServiceMain = void (*)(std::vector<std::string> arguments);
using ControlHandler = uint32_t (*)(uint32_t control);

struct DispatchFailure {
  int code;
  std::string text;  // "<system message> (os error <code>)"
};

// Connects the process to the service manager and blocks for the life of the service; the
// manager's start runs `serviceMain` on a thread of its own. The failure when the process was
// not started by a service manager is error 1063.
[[nodiscard]] std::optional<DispatchFailure> runDispatcher(const std::string& serviceName,
                                                           ServiceMain serviceMain);

// Where the service reports its status once its control handler is registered.
class StatusReporter {
 public:
  explicit StatusReporter(void* handle) : handle_(handle) {}
  [[nodiscard]] bool report(const ServiceStatus& status) const;

 private:
  void* handle_;
};

// Registers the handler that the manager calls on the dispatcher's thread for every control.
[[nodiscard]] std::optional<StatusReporter> registerControlHandler(const std::string& serviceName,
                                                                   ControlHandler handler);

}  // namespace lumvik::scm
