#pragma once

// The application-wide listeners that drive the controller: settings changes
// saved (debounced), a new profile choice applied, live kernel settings sent,
// other config.yaml inputs set up again, the system proxy set and cleared with
// the running state, groups reloaded, the public-IP check, the tray rebuilt,
// the kernel's log stream switched with the log option, and the kernel events.
// All of it stops when the object is destroyed.

#include <memory>

#include "cells/cell.h"
#include "controller/core_event_handler.h"
#include "controller/state_listeners.h"

class AppController;
class CoreEventManager;
class DetectionState;

class ControllerListeners {
 public:
  // `detection` may be null (no network-detection card). With `deferStart`,
  // the system proxy's first call waits for runDeferredStart() (StateListeners).
  ControllerListeners(AppController& controller, CoreEventManager& events, DetectionState* detection,
                      bool deferStart = false);
  ControllerListeners(const ControllerListeners&) = delete;
  ControllerListeners& operator=(const ControllerListeners&) = delete;

  void runDeferredStart() { state_->runDeferredStart(); }

 private:
  CoreEventHandler coreEvents_;
  std::unique_ptr<StateListeners> state_;
  cells::Scope scope_;
};
