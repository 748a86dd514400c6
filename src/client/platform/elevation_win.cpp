#include "platform/elevation.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <objbase.h>

#include <string>

namespace platform::elevation {
namespace {

// GetProcAddress's result as the function type it is.
template <class Fn>
Fn procAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The shell library stays loaded for the life of the process.
HMODULE shell32() {
  static const HMODULE module = LoadLibraryW(L"shell32.dll");
  return module;
}

HMODULE ole32() {
  static const HMODULE module = LoadLibraryW(L"ole32.dll");
  return module;
}

// The shell may hand the start to its extensions, which need COM on the
// calling thread: set up for the call, torn down after it.
class ComForCall {
 public:
  ComForCall() {
    using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
    const auto module = ole32();
    const auto initialise = module ? procAddress<CoInitializeExFn>(module, "CoInitializeEx") : nullptr;
    initialised_ = initialise && SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  ~ComForCall() {
    using CoUninitializeFn = void(WINAPI*)();
    if (!initialised_) return;
    if (const auto uninitialise = procAddress<CoUninitializeFn>(ole32(), "CoUninitialize")) uninitialise();
  }
  ComForCall(const ComForCall&) = delete;
  ComForCall& operator=(const ComForCall&) = delete;

 private:
  bool initialised_ = false;
};

}  // namespace

bool isUserAnAdmin() {
  using IsUserAnAdminFn = BOOL(WINAPI*)();
  const auto module = shell32();
  if (!module) return false;
  const auto function = procAddress<IsUserAnAdminFn>(module, "IsUserAnAdmin");
  return function && function() != 0;
}

std::intptr_t shellExecuteRunas(const QString& program, const QString& arguments) {
  using ShellExecuteWFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  const auto module = shell32();
  if (!module) return 0;
  const auto function = procAddress<ShellExecuteWFn>(module, "ShellExecuteW");
  if (!function) return 0;
  const std::wstring verb = L"runas";
  const auto file = program.toStdWString();
  const auto parameters = arguments.toStdWString();
  const ComForCall com;
  const auto result = function(nullptr, verb.c_str(), file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<std::intptr_t>(result);
}

}  // namespace platform::elevation
