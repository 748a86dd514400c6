#pragma once

// The end of the kernel connection that follows is the client's own doing, no
// crash to show: raises GlobalState::coreRestartPending for the scope's life.

#include "state/global_state.h"

struct OwnShutdownScope {
  OwnShutdownScope() { globalState().coreRestartPending = true; }
  OwnShutdownScope(const OwnShutdownScope&) = delete;
  OwnShutdownScope& operator=(const OwnShutdownScope&) = delete;
  ~OwnShutdownScope() { globalState().coreRestartPending = false; }
};
