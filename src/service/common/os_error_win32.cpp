/*
 * Turns Windows error codes into text and ends the process without unwinding.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "common/os_error.h"
#include "common/wide.h"

namespace lumvik {

namespace {
constexpr unsigned kFastFailFatalAppExit = 7;
}

int lastOsError() { return static_cast<int>(::GetLastError()); }

std::string osErrorText(int code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence the cast of its address and the LocalFree below.
  // Inserts are ignored because no arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  // System messages end in a line break, which would split the text before the code is appended.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.pop_back();
  }
  // A code with no system message still yields usable text, such as "Unknown error (os error
  // 12345)".
  std::string text = message.empty() ? "Unknown error" : narrow(message);
  return text + " (os error " + std::to_string(code) + ")";
}

void failFast(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  // The fast-fail exit flushes no stdio buffers, so the message must be pushed out first.
  std::fflush(stderr);
  // What __fastfail compiles to on x64: the process ends at once, nothing unwinds.
  __asm__ volatile("int $0x29" : : "c"(kFastFailFatalAppExit) : "memory");
  std::abort();  // not reached
}

}  // namespace lumvik

namespace lumvik {

void exitProcessNow(int code) { ::ExitProcess(static_cast<UINT>(code)); }

}  // namespace lumvik
