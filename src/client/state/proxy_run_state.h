#pragma once

// The proxy's running state as the screens, the tray and the system proxy
// see it. One object of the controller layer (ProxyRun) changes it; everything
// else only reads it.
//
//   stopped:  nothing listens; the system proxy is cleared.
//   starting: a start (or a restart of a running proxy) works through its
//             steps: the kernel up and initialised, the profile applied,
//             config.yaml written, the listener started. A press stops it.
//   running:  every step answered that it worked; the system proxy follows
//             the setting.
//   stopping: a stop asks the kernel to stop listening.

#include <QString>

#include "cells/cell.h"

enum class ProxyRunState { stopped, starting, running, stopping };

[[nodiscard]] QString proxyRunStateName(ProxyRunState state);

cells::Value<ProxyRunState>& proxyRunStateProvider();

// A press of a start control while the proxy is in `state` starts it (true)
// or stops it (false): a start under way is stopped, as a running proxy is.
[[nodiscard]] constexpr bool pressStarts(ProxyRunState state) {
  return state == ProxyRunState::stopped || state == ProxyRunState::stopping;
}
