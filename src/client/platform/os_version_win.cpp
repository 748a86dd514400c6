#include "platform/os_version.h"

#include <windows.h>

namespace platform::os_version {
namespace {

// GetProcAddress's result as the function type it is.
template <class Fn>
Fn procAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

// GetVersionEx is subject to manifest-based lies; RtlGetVersion is not.
int windowsMajorVersion() {
  using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
  const auto ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return 0;
  const auto function = procAddress<RtlGetVersionFn>(ntdll, "RtlGetVersion");
  if (!function) return 0;
  RTL_OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (function(&info) != 0) return 0;
  return static_cast<int>(info.dwMajorVersion);
}

}  // namespace platform::os_version
