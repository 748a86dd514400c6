#pragma once

#include <QStringList>
#include <optional>

// The operating system's proxy setting, as the "proxy" channel sets and clears it.
//
// Windows: the current user's Internet options (proxy server "127.0.0.1:<port>"
// with the bypass list). The Linux stand-in records the state it was given, in
// memory and in "system_proxy.json" in the home directory.
namespace platform::system_proxy {

struct State {
  bool enabled = false;
  int port = 0;
  QStringList bypassDomain;

  bool operator==(const State&) const = default;
};

// True when the system took the setting.
bool start(int port, const QStringList& bypassDomain);
bool stop();

// The last state set in this process (the stand-in reads its file when none was).
[[nodiscard]] State current();

// Windows' per-connection flags (the Internet options' PROXY_TYPE_* values).
namespace flags {
inline constexpr unsigned kDirect = 0x1;
inline constexpr unsigned kProxy = 0x2;
inline constexpr unsigned kAutoProxyUrl = 0x4;
inline constexpr unsigned kAutoDetect = 0x8;
}  // namespace flags

// The flags that set the client's proxy: direct with the proxy server, so the
// user's automatic detection and configuration script cannot route around it.
[[nodiscard]] unsigned startFlags();
// The flags that clear the client's proxy, given the flags in effect now and
// those in effect before the client set its proxy (none when it did not): the
// proxy server goes; the user's automatic detection and configuration script
// stay, or come back as they were.
[[nodiscard]] unsigned stopFlags(unsigned current, std::optional<unsigned> beforeStart);

}  // namespace platform::system_proxy
