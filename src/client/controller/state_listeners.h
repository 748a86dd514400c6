#pragma once

// The application-wide listeners of the computed cells: each turns a change
// into one controller operation. The controller fills in the hooks it serves;
// an empty hook is skipped. Listening stops when the object is destroyed.

#include <functional>

#include "cells/cell.h"
#include "models/view_models.h"

struct StateHooks {
  // Any setting changed: save the settings (debounced by the controller).
  std::function<void()> savePreferencesDebounce;
  // The profile choice, append-system-DNS, override-DNS or the overriding DNS
  // changed: apply the profile again at once.
  std::function<void()> handleChangeProfile;
  // One of the ten live kernel settings changed.
  std::function<void()> updateKarvoConfigDebounce;
  // Another part of config.yaml changed (the profile's override kind, rules,
  // script, or a patch setting the kernel takes only with a new set-up).
  std::function<void()> setupKarvoConfigDebounce;
  // At once and on each change: set (running with system proxy on) or clear
  // the system proxy.
  std::function<void(const ProxyState&)> applySystemProxy;
  // The proxies page was entered or left, a re-sort was asked for, or the
  // sort order changed.
  std::function<void()> updateGroupsDebounce;
  // At once and on each change while the dashboard shows the network
  // detection: start the public-IP check.
  std::function<void()> startIpCheck;
  // The tray's values changed: rebuild the tray.
  std::function<void()> updateTray;
};

class StateListeners {
 public:
  // With `deferStart`, the system proxy's call "at once" waits for
  // runDeferredStart(), so a window can show before it.
  explicit StateListeners(StateHooks hooks, bool deferStart = false);
  StateListeners(const StateListeners&) = delete;
  StateListeners& operator=(const StateListeners&) = delete;

  // Makes the deferred call with the current proxy state, once; nothing when
  // it was not deferred or a change has made it meanwhile.
  void runDeferredStart();

 private:
  StateHooks hooks_;
  bool proxyApplied_ = false;
  cells::Scope scope_;
};
