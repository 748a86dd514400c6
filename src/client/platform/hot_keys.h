#pragma once

// System-wide hot keys. Windows registers them with RegisterHotKey and hears
// WM_HOTKEY through a native event filter; elsewhere a stand-in records the
// bindings and lets callers fire them (`fire`), so behaviour can be exercised
// without a desktop.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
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
  // Whether the system would take the combination now (registered and dropped
  // again at once); the client's own registrations count as taken.
  [[nodiscard]] virtual bool available(const HotKeyBinding& binding) = 0;
};

// Records registrations; `fire` runs the key-down callback of the binding with
// that key and modifier set (order of modifiers does not matter).
class RecordingHotKeys final : public HotKeys {
 public:
  void unregisterAll() override;
  bool registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) override;
  [[nodiscard]] bool available(const HotKeyBinding& binding) override;

  bool fire(std::uint32_t usage, std::vector<KeyboardModifier> modifiers);
  // Makes the combination one that another program holds: the system refuses it.
  void takeByAnotherProgram(std::uint32_t usage, std::vector<KeyboardModifier> modifiers);
  void releaseTakenCombinations();
  [[nodiscard]] std::vector<HotKeyBinding> bindings() const;
  // How many times everything was dropped.
  [[nodiscard]] int clearCount() const { return clears_; }

 private:
  struct Entry {
    HotKeyBinding binding;
    std::function<void()> onKeyDown;
  };
  std::vector<Entry> entries_;
  std::vector<HotKeyBinding> takenElsewhere_;
  int clears_ = 0;
};

// The process-wide service of this platform.
HotKeys& hotKeys();

// The USB HID usage of the physical key behind a key event's native scan code
// on this platform; none for 0 (a synthetic event) or a key outside the table.
[[nodiscard]] std::optional<std::uint32_t> usageOfNativeScanCode(std::uint32_t nativeScanCode);

// The two tables behind it: a Windows scan code (set 1, 0x100 marking the
// extended keys, as a key message gives it), and an X11 key code (the Linux
// input code plus 8).
[[nodiscard]] std::optional<std::uint32_t> usageOfWindowsScanCode(std::uint32_t scanCode);
[[nodiscard]] std::optional<std::uint32_t> usageOfX11KeyCode(std::uint32_t keyCode);

}  // namespace platform
