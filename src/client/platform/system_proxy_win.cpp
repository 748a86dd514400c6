#include "platform/system_proxy.h"

#include <windows.h>
#include <wininet.h>

#include <array>
#include <mutex>
#include <string>

namespace platform::system_proxy {

static_assert(flags::kDirect == PROXY_TYPE_DIRECT && flags::kProxy == PROXY_TYPE_PROXY &&
              flags::kAutoProxyUrl == PROXY_TYPE_AUTO_PROXY_URL && flags::kAutoDetect == PROXY_TYPE_AUTO_DETECT);

namespace {

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

State& memory() {
  static State state;
  return state;
}

// The flags in effect before the client set its proxy, while it is set.
std::optional<unsigned>& userFlags() {
  static std::optional<unsigned> flags;
  return flags;
}

// GetProcAddress's result as the function type it is.
template <class Fn>
Fn procAddress(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The Internet options library is loaded on first use, so the client needs no
// import library for it.
using InternetSetOptionWFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using InternetQueryOptionWFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD);

HMODULE wininet() {
  static const HMODULE module = LoadLibraryW(L"wininet.dll");
  return module;
}

InternetSetOptionWFn internetSetOption() {
  static const auto function =
      wininet() ? procAddress<InternetSetOptionWFn>(wininet(), "InternetSetOptionW") : nullptr;
  return function;
}

InternetQueryOptionWFn internetQueryOption() {
  static const auto function =
      wininet() ? procAddress<InternetQueryOptionWFn>(wininet(), "InternetQueryOptionW") : nullptr;
  return function;
}

// The current user's connection flags for the default connection.
std::optional<unsigned> currentFlags() {
  const auto queryOption = internetQueryOption();
  if (!queryOption) return std::nullopt;
  INTERNET_PER_CONN_OPTIONW option{};
  option.dwOption = INTERNET_PER_CONN_FLAGS;
  INTERNET_PER_CONN_OPTION_LISTW list{};
  list.dwSize = sizeof(list);
  list.pszConnection = nullptr;
  list.dwOptionCount = 1;
  list.pOptions = &option;
  DWORD size = sizeof(list);
  if (!queryOption(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) return std::nullopt;
  return static_cast<unsigned>(option.Value.dwValue);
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
  std::scoped_lock guard(lock());
  // The user's own flags, before the client's proxy first goes in.
  const auto before = userFlags() ? userFlags() : currentFlags();
  if (!apply(startFlags(), server, bypass)) return false;
  userFlags() = before;
  memory() = {true, port, bypassDomain};
  return true;
}

bool stop() {
  std::scoped_lock guard(lock());
  const auto now = currentFlags();
  const unsigned cleared = stopFlags(now.value_or(flags::kDirect), userFlags());
  if (!apply(cleared, std::wstring(), std::wstring())) return false;
  userFlags().reset();
  memory() = {};
  return true;
}

State current() {
  std::scoped_lock guard(lock());
  return memory();
}

}  // namespace platform::system_proxy
