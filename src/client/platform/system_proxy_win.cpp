#include "platform/system_proxy.h"

#include <windows.h>
#include <wininet.h>

#include <array>
#include <mutex>
#include <string>

namespace platform::system_proxy {
namespace {

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

State& memory() {
  static State state;
  return state;
}

// GetProcAddress's result as the function type it is.
template <class Fn>
Fn procAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The Internet options library is loaded on first use, so the client needs no
// import library for it.
using InternetSetOptionWFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);

InternetSetOptionWFn internetSetOption() {
  static const auto function = [] {
    const auto module = LoadLibraryW(L"wininet.dll");
    return module ? procAddress<InternetSetOptionWFn>(module, "InternetSetOptionW") : nullptr;
  }();
  return function;
}

// Sets the current user's per-connection options for the default connection and
// tells running programs that the settings changed.
bool apply(DWORD flags, const std::wstring& server, const std::wstring& bypass) {
  const auto setOption = internetSetOption();
  if (!setOption) return false;
  std::array<INTERNET_PER_CONN_OPTIONW, 3> options{};
  options[0].dwOption = INTERNET_PER_CONN_FLAGS;
  options[0].Value.dwValue = flags;
  options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
  options[1].Value.pszValue = const_cast<LPWSTR>(server.c_str());
  options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
  options[2].Value.pszValue = const_cast<LPWSTR>(bypass.c_str());

  INTERNET_PER_CONN_OPTION_LISTW list{};
  list.dwSize = sizeof(list);
  list.pszConnection = nullptr;
  list.dwOptionCount = static_cast<DWORD>(options.size());
  list.pOptions = options.data();
  if (!setOption(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list))) return false;
  setOption(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
  setOption(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
  return true;
}

}  // namespace

bool start(int port, const QStringList& bypassDomain) {
  const auto server = QStringLiteral("127.0.0.1:%1").arg(port).toStdWString();
  const auto bypass = bypassDomain.join(QLatin1Char(';')).toStdWString();
  if (!apply(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, server, bypass)) return false;
  std::scoped_lock guard(lock());
  memory() = {true, port, bypassDomain};
  return true;
}

bool stop() {
  if (!apply(PROXY_TYPE_DIRECT, std::wstring(), std::wstring())) return false;
  std::scoped_lock guard(lock());
  memory() = {};
  return true;
}

State current() {
  std::scoped_lock guard(lock());
  return memory();
}

}  // namespace platform::system_proxy
