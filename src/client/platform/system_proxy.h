#pragma once

#include <QStringList>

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

}  // namespace platform::system_proxy
