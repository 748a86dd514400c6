/*
 * Edits the stored hot-key list and hands lists to the platform in sequence. update() puts the
 * newest list in a single waiting slot and starts drain() unless one is running; drain() empties
 * the slot, awaits the registration and looks again. Both share State through a shared_ptr, so a
 * drain still suspended when the registrar is destroyed can resume, see the stop flag and end.
 */
#include "controller/hot_keys.h"

#include <algorithm>

#include "common/detached.h"
#include "common/print.h"
#include "providers/settings_cells.h"

void updateOrAddHotKeyAction(const HotKeyAction& action) {
  auto list = hotKeyActionsProvider().value();
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const HotKeyAction& item) { return item.action == action.action; });
  if (found != list.end()) {
    *found = action;
  } else {
    list.push_back(action);
  }
  hotKeyActionsProvider().set(std::move(list));
}

platform::HotKeyBinding systemBindingOf(const HotKeyAction& action) {
  platform::HotKeyBinding binding;
  // A binding without a key gets usage 0; systemTakesHotKey() tests the key first and so does not
  // ask about that 0.
  binding.usage = static_cast<std::uint32_t>(action.key.value_or(0));
  binding.modifiers.assign(action.modifiers.begin(), action.modifiers.end());
  return binding;
}

bool systemTakesHotKey(const HotKeyAction& action) {
  return action.key && platform::hotKeys().available(systemBindingOf(action));
}

struct HotKeyRegistrar::State {
  Register registerAll;
  std::optional<std::vector<HotKeyAction>> waiting;
  bool running = false;
  bool stopped = false;
};

HotKeyRegistrar::HotKeyRegistrar(Register registerAll) : state_(std::make_shared<State>()) {
  state_->registerAll = std::move(registerAll);
}

HotKeyRegistrar::~HotKeyRegistrar() { state_->stopped = true; }

void HotKeyRegistrar::update(std::vector<HotKeyAction> actions) {
  // Overwrites a list that is still waiting: if B and then C arrive while A registers, drain()
  // goes from A straight to C.
  state_->waiting = std::move(actions);
  if (!state_->running) runDetached(drain(state_), QStringLiteral("Hot-key registration"));
}

bool HotKeyRegistrar::isRunning() const { return state_->running; }

QCoro::Task<> HotKeyRegistrar::drain(std::shared_ptr<State> state) {
  state->running = true;
  while (state->waiting && !state->stopped) {
    std::vector<HotKeyAction> next = std::move(*state->waiting);
    // Emptied before the await, so a list that arrives during the registration stays for the next
    // round instead of being cleared after it.
    state->waiting.reset();
    try {
      co_await state->registerAll(std::move(next));
    } catch (const std::exception& e) {
      // The loop goes on after a failure, so a newer waiting list still gets its turn and running
      // is reset at the end.
      commonPrint().log(QStringLiteral("hot keys: ") + QString::fromUtf8(e.what()), LogLevel::warning);
    }
  }
  state->running = false;
}
