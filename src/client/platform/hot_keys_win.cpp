/*
 * Turns key combinations into Windows hot keys and runs the matching callback when one is pressed.
 * A binding's usage and modifiers are translated to a virtual key and MOD_ flags, registered under
 * a fresh integer id, and the callback is stored under that id. nativeEventFilter later finds it
 * again by the id that WM_HOTKEY carries in wParam. The registrations name no window, so Windows
 * ties them to the calling thread and posts the messages to that thread's queue: register,
 * unregister and probe from the one thread whose event loop is to hear them.
 */
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <map>
#include <optional>

#include <windows.h>

#include "platform/hot_keys.h"

namespace platform {

namespace {

// USB HID keyboard usages (page 7) to virtual keys.
std::optional<UINT> virtualKeyOf(std::uint32_t usage) {
  // The upper 16 bits hold the page and the lower 16 the key: 0x0007001F is page 7, id 0x1F, which
  // the digit range below turns into '1' + 1 = '2'.
  if ((usage >> 16) != 0x07) return std::nullopt;
  const std::uint32_t id = usage & 0xFFFF;
  if (id >= 0x04 && id <= 0x1D) return static_cast<UINT>('A' + (id - 0x04));
  if (id >= 0x1E && id <= 0x26) return static_cast<UINT>('1' + (id - 0x1E));
  // The usage of 0 follows that of 9, while the character '0' comes before '1', so it cannot share
  // the range above.
  if (id == 0x27) return static_cast<UINT>('0');
  if (id >= 0x3A && id <= 0x45) return static_cast<UINT>(VK_F1 + (id - 0x3A));
  if (id >= 0x68 && id <= 0x73) return static_cast<UINT>(VK_F13 + (id - 0x68));
  switch (id) {
    case 0x28: return VK_RETURN;
    case 0x29: return VK_ESCAPE;
    case 0x2A: return VK_BACK;
    case 0x2B: return VK_TAB;
    case 0x2C: return VK_SPACE;
    case 0x49: return VK_INSERT;
    case 0x4A: return VK_HOME;
    case 0x4B: return VK_PRIOR;
    case 0x4C: return VK_DELETE;
    case 0x4D: return VK_END;
    case 0x4E: return VK_NEXT;
    case 0x4F: return VK_RIGHT;
    case 0x50: return VK_LEFT;
    case 0x51: return VK_DOWN;
    case 0x52: return VK_UP;
    default: return std::nullopt;
  }
}

UINT modifiersOf(const std::vector<KeyboardModifier>& modifiers) {
  // Without MOD_NOREPEAT, holding the keys down would send WM_HOTKEY again at the keyboard's
  // repeat rate.
  UINT out = MOD_NOREPEAT;
  for (auto m : modifiers) {
    switch (m) {
      case KeyboardModifier::alt: out |= MOD_ALT; break;
      case KeyboardModifier::control: out |= MOD_CONTROL; break;
      case KeyboardModifier::shift: out |= MOD_SHIFT; break;
      case KeyboardModifier::meta: out |= MOD_WIN; break;
      case KeyboardModifier::capsLock:
      case KeyboardModifier::fn: break;  // no system modifier
    }
  }
  return out;
}

class WinHotKeys final : public HotKeys, public QAbstractNativeEventFilter {
 public:
  // Needs the application object, so the first call of hotKeys() must come after it is created.
  WinHotKeys() { QCoreApplication::instance()->installNativeEventFilter(this); }

  void unregisterAll() override {
    for (const auto& [id, callback] : callbacks_) UnregisterHotKey(nullptr, id);
    callbacks_.clear();
  }

  bool registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) override {
    const auto vk = virtualKeyOf(binding.usage);
    if (!vk) return false;
    // The number is used up even when registration fails and is not reset by unregisterAll, so a
    // message still queued for a dropped binding finds no callback instead of a newer binding's.
    const int id = nextId_++;
    if (!RegisterHotKey(nullptr, id, modifiersOf(binding.modifiers), *vk)) return false;
    callbacks_[id] = std::move(onKeyDown);
    return true;
  }

  bool available(const HotKeyBinding& binding) override {
    const auto vk = virtualKeyOf(binding.usage);
    if (!vk) return false;
    // An id of its own, dropped at once: the probe holds nothing.
    constexpr int kProbeId = 0xBFFF;
    if (!RegisterHotKey(nullptr, kProbeId, modifiersOf(binding.modifiers), *vk)) return false;
    UnregisterHotKey(nullptr, kProbeId);
    return true;
  }

  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    const auto* msg = static_cast<MSG*>(message);
    if (msg->message != WM_HOTKEY) return false;
    const auto it = callbacks_.find(static_cast<int>(msg->wParam));
    if (it == callbacks_.end()) return false;
    // Run from a copy: the callback may itself call unregisterAll, which would destroy the stored
    // function while it is running.
    auto callback = it->second;
    if (callback) callback();
    return true;
  }

 private:
  std::map<int, std::function<void()>> callbacks_;
  int nextId_ = 1;
};

}  // namespace

HotKeys& hotKeys() {
  static WinHotKeys instance;
  return instance;
}

std::optional<std::uint32_t> usageOfNativeScanCode(std::uint32_t nativeScanCode) {
  return usageOfWindowsScanCode(nativeScanCode);
}

}  // namespace platform
