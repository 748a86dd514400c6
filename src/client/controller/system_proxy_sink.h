#pragma once

// Where the controller sends the system proxy: set to the local mixed port with
// a bypass list, or cleared. The "proxy" channel registers itself here at
// start-up (it ranks above the controller); until one is registered the
// platform's own setting serves. A controller built with its own functions
// (tests) uses those.

#include <QStringList>
#include <functional>

struct SystemProxySink {
  // True when the system took the setting.
  std::function<bool(int port, const QStringList& bypassDomain)> start;
  std::function<bool()> stop;
};

// Replaces the sink; a sink with a missing function goes back to the platform's.
void setSystemProxySink(SystemProxySink sink);
[[nodiscard]] const SystemProxySink& systemProxySink();
