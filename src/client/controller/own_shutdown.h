#pragma once

// The end of the kernel connection that follows is the client's own doing, no
// crash to show: raises GlobalState::coreRestartPending for the scope's life.
// Scopes nest (a restart brings the kernel up through a start): the flag goes
// down when the outermost one ends.

#include "state/global_state.h"

class OwnShutdownScope {
 public:
  OwnShutdownScope() {
    ++depth();
    globalState().coreRestartPending = true;
  }
  OwnShutdownScope(const OwnShutdownScope&) = delete;
  OwnShutdownScope& operator=(const OwnShutdownScope&) = delete;
  ~OwnShutdownScope() {
    if (--depth() == 0) globalState().coreRestartPending = false;
  }

 private:
  static int& depth() {
    static int scopes = 0;
    return scopes;
  }
};
