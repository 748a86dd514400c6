#pragma once

// Hot-key bindings: one per action in the settings, and their registration with
// the platform run one at a time.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/hot_key_action.h"
#include "platform/hot_keys.h"

// Replaces the binding of the same action in place, or appends it.
void updateOrAddHotKeyAction(const HotKeyAction& action);

// The system's form of a binding (its key and modifiers).
[[nodiscard]] platform::HotKeyBinding systemBindingOf(const HotKeyAction& action);
// Whether the system takes the binding's combination now; false when another
// program holds it or the key has no system equivalent.
[[nodiscard]] bool systemTakesHotKey(const HotKeyAction& action);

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
