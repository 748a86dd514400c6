#include "platform/hot_keys.h"

#include <algorithm>
#include <iterator>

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

bool RecordingHotKeys::available(const HotKeyBinding& binding) {
  const auto mods = sorted(binding.modifiers);
  const auto same = [&](const HotKeyBinding& other) {
    return other.usage == binding.usage && sorted(other.modifiers) == mods;
  };
  return std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return same(e.binding); }) &&
         std::none_of(takenElsewhere_.begin(), takenElsewhere_.end(), same);
}

bool RecordingHotKeys::registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) {
  if (!available(binding)) return false;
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

void RecordingHotKeys::takeByAnotherProgram(std::uint32_t usage, std::vector<KeyboardModifier> modifiers) {
  takenElsewhere_.push_back({QString(), usage, std::move(modifiers)});
}

void RecordingHotKeys::releaseTakenCombinations() { takenElsewhere_.clear(); }

std::vector<HotKeyBinding> RecordingHotKeys::bindings() const {
  std::vector<HotKeyBinding> out;
  for (const auto& e : entries_) out.push_back(e.binding);
  return out;
}

namespace {

constexpr std::uint32_t kKeyboardPage = 0x00070000;
// Windows marks the keys that come with the 0xE0 prefix with this bit.
constexpr std::uint32_t kExtended = 0x100;
// X11 key codes are the Linux input codes plus this.
constexpr std::uint32_t kX11Offset = 8;

// The main block, where a Windows scan code (set 1) and a Linux input code are
// the same number: code, then the usage id.
std::optional<std::uint32_t> mainBlockUsage(std::uint32_t code) {
  static const std::uint8_t kUsages[] = {
      0,    0x29, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E, 0x2A, 0x2B,  // 0x00
      0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30, 0x28, 0xE0, 0x04, 0x16,  // 0x10
      0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34, 0x35, 0xE1, 0x31, 0x1D, 0x1B, 0x06, 0x19,  // 0x20
      0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0xE5, 0,    0xE2, 0x2C, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,  // 0x30
      0x3F, 0x40, 0x41, 0x42, 0x43,                                                                  // 0x40
  };
  if (code < std::size(kUsages) && kUsages[code] != 0) return kKeyboardPage | kUsages[code];
  if (code == 0x57) return kKeyboardPage | 0x44;  // F11
  if (code == 0x58) return kKeyboardPage | 0x45;  // F12
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> usageOfWindowsScanCode(std::uint32_t scanCode) {
  if ((scanCode & kExtended) == 0) return mainBlockUsage(scanCode);
  switch (scanCode & ~kExtended) {
    case 0x1C: return kKeyboardPage | 0x58;  // keypad Enter
    case 0x1D: return kKeyboardPage | 0xE4;  // right Ctrl
    case 0x38: return kKeyboardPage | 0xE6;  // right Alt
    case 0x47: return kKeyboardPage | 0x4A;  // Home
    case 0x48: return kKeyboardPage | 0x52;  // Up
    case 0x49: return kKeyboardPage | 0x4B;  // Page Up
    case 0x4B: return kKeyboardPage | 0x50;  // Left
    case 0x4D: return kKeyboardPage | 0x4F;  // Right
    case 0x4F: return kKeyboardPage | 0x4D;  // End
    case 0x50: return kKeyboardPage | 0x51;  // Down
    case 0x51: return kKeyboardPage | 0x4E;  // Page Down
    case 0x52: return kKeyboardPage | 0x49;  // Insert
    case 0x53: return kKeyboardPage | 0x4C;  // Delete
    case 0x5B: return kKeyboardPage | 0xE3;  // left Windows key
    case 0x5C: return kKeyboardPage | 0xE7;  // right Windows key
    default: return std::nullopt;
  }
}

std::optional<std::uint32_t> usageOfX11KeyCode(std::uint32_t keyCode) {
  if (keyCode < kX11Offset) return std::nullopt;
  const std::uint32_t code = keyCode - kX11Offset;
  switch (code) {
    case 96: return kKeyboardPage | 0x58;   // keypad Enter
    case 97: return kKeyboardPage | 0xE4;   // right Ctrl
    case 100: return kKeyboardPage | 0xE6;  // right Alt
    case 102: return kKeyboardPage | 0x4A;  // Home
    case 103: return kKeyboardPage | 0x52;  // Up
    case 104: return kKeyboardPage | 0x4B;  // Page Up
    case 105: return kKeyboardPage | 0x50;  // Left
    case 106: return kKeyboardPage | 0x4F;  // Right
    case 107: return kKeyboardPage | 0x4D;  // End
    case 108: return kKeyboardPage | 0x51;  // Down
    case 109: return kKeyboardPage | 0x4E;  // Page Down
    case 110: return kKeyboardPage | 0x49;  // Insert
    case 111: return kKeyboardPage | 0x4C;  // Delete
    case 125: return kKeyboardPage | 0xE3;  // left Meta
    case 126: return kKeyboardPage | 0xE7;  // right Meta
    default: return mainBlockUsage(code);
  }
}

}  // namespace platform
