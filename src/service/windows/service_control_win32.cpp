/*
 * Connects the portable service interface to the Windows service control manager. Windows accepts
 * plain callbacks with its own signatures, so two globals hold the portable functions and small
 * entry functions forward to them. The dispatcher call blocks while the service lives, and the
 * main function it starts registers the handler and reports status.
 */
#include <windows.h>

#include "common/os_error.h"
#include "common/wide.h"
#include "windows/service_control.h"

namespace lumvik::scm {

namespace {

ServiceMain gServiceMain = nullptr;
ControlHandler gHandler = nullptr;

void WINAPI serviceMainEntry(DWORD count, LPWSTR* values) {
  std::vector<std::string> arguments;
  for (DWORD i = 0; i < count; ++i) arguments.push_back(narrow(values[i]));
  gServiceMain(std::move(arguments));
}

// The event type, event data and context are dropped; only the control code is passed on.
DWORD WINAPI handlerEntry(DWORD control, DWORD, LPVOID, LPVOID) { return gHandler(control); }

}  // namespace

std::optional<DispatchFailure> runDispatcher(const std::string& serviceName, ServiceMain serviceMain) {
  // Set before the dispatcher call, during which serviceMainEntry runs on another thread.
  gServiceMain = serviceMain;
  std::wstring name = widen(serviceName);
  // The null entry ends the table, and `name` must outlive the blocking call because the table
  // points into it.
  const SERVICE_TABLE_ENTRYW table[] = {{name.data(), &serviceMainEntry}, {nullptr, nullptr}};
  if (::StartServiceCtrlDispatcherW(table)) return std::nullopt;
  // Read at once, before another system call can replace the error.
  const int code = lastOsError();
  return DispatchFailure{code, osErrorText(code)};
}

bool StatusReporter::report(const ServiceStatus& status) const {
  SERVICE_STATUS record{status.serviceType,      status.currentState,
                        status.controlsAccepted, status.win32ExitCode,
                        status.serviceSpecificExitCode, status.checkPoint,
                        status.waitHint};
  return ::SetServiceStatus(static_cast<SERVICE_STATUS_HANDLE>(handle_), &record) != FALSE;
}

std::optional<StatusReporter> registerControlHandler(const std::string& serviceName,
                                                     ControlHandler handler) {
  // Stored before registering, because a control may arrive as soon as Windows knows the handler.
  gHandler = handler;
  const std::wstring name = widen(serviceName);
  SERVICE_STATUS_HANDLE handle = ::RegisterServiceCtrlHandlerExW(name.c_str(), &handlerEntry, nullptr);
  if (handle == nullptr) return std::nullopt;
  return StatusReporter(handle);
}

}  // namespace lumvik::scm
