#pragma once

// Hot-key bindings: one per action in the settings, and their registration with
// the platform run one at a time.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/hot_key_action.h"

// Replaces the binding of the same action in place, or appends it.
void updateOrAddHotKeyAction(const HotKeyAction& action);

// Runs registrations one after another: a request made while one runs waits for
// it, and of several waiting requests only the newest list is registered.
class HotKeyRegistrar {
 public:
  using Register = std::function<QCoro::Task<>(std::vector<HotKeyAction>)>;

  explicit HotKeyRegistrar(Register registerAll);
  ~HotKeyRegistrar();
  HotKeyRegistrar(const HotKeyRegistrar&) = delete;
  HotKeyRegistrar& operator=(const HotKeyRegistrar&) = delete;

  void update(std::vector<HotKeyAction> actions);
  [[nodiscard]] bool isRunning() const;

 private:
  struct State;
  static QCoro::Task<> drain(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};
