#include "platform/hot_keys.h"

#include <algorithm>

namespace platform {

namespace {
std::vector<KeyboardModifier> sorted(std::vector<KeyboardModifier> modifiers) {
  std::sort(modifiers.begin(), modifiers.end());
  modifiers.erase(std::unique(modifiers.begin(), modifiers.end()), modifiers.end());
  return modifiers;
}
}  // namespace

void RecordingHotKeys::unregisterAll() {
  entries_.clear();
  ++clears_;
}

bool RecordingHotKeys::registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) {
  const auto mods = sorted(binding.modifiers);
  const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.binding.usage == binding.usage && sorted(e.binding.modifiers) == mods;
  });
  if (taken) return false;
  entries_.push_back({binding, std::move(onKeyDown)});
  return true;
}

bool RecordingHotKeys::fire(std::uint32_t usage, std::vector<KeyboardModifier> modifiers) {
  const auto mods = sorted(std::move(modifiers));
  for (const auto& e : entries_) {
    if (e.binding.usage == usage && sorted(e.binding.modifiers) == mods) {
      auto callback = e.onKeyDown;
      if (callback) callback();
      return true;
    }
  }
  return false;
}

std::vector<HotKeyBinding> RecordingHotKeys::bindings() const {
  std::vector<HotKeyBinding> out;
  for (const auto& e : entries_) out.push_back(e.binding);
  return out;
}

}  // namespace platform
