#pragma once

// System-wide hot keys. Windows registers them with RegisterHotKey and hears
// WM_HOTKEY through a native event filter; elsewhere a stand-in records the
// bindings and lets callers fire them (`fire`), so behaviour can be exercised
// without a desktop.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "enum/enums.h"

namespace platform {

struct HotKeyBinding {
  QString id;
  // USB HID usage (page and id, 0x00070004 is A).
  std::uint32_t usage = 0;
  std::vector<KeyboardModifier> modifiers;
};

class HotKeys {
 public:
  virtual ~HotKeys() = default;
  virtual void unregisterAll() = 0;
  // False when the system refused the combination (taken by another program,
  // or a key without a system equivalent).
  virtual bool registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) = 0;
};

// Records registrations; `fire` runs the key-down callback of the binding with
// that key and modifier set (order of modifiers does not matter).
class RecordingHotKeys final : public HotKeys {
 public:
  void unregisterAll() override;
  bool registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) override;

  bool fire(std::uint32_t usage, std::vector<KeyboardModifier> modifiers);
  [[nodiscard]] std::vector<HotKeyBinding> bindings() const;
  // How many times everything was dropped.
  [[nodiscard]] int clearCount() const { return clears_; }

 private:
  struct Entry {
    HotKeyBinding binding;
    std::function<void()> onKeyDown;
  };
  std::vector<Entry> entries_;
  int clears_ = 0;
};

// The process-wide service of this platform.
HotKeys& hotKeys();

}  // namespace platform
