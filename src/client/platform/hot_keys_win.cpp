#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <map>
#include <optional>

#include <windows.h>

#include "common/keyboard_key_ext.h"
#include "platform/hot_keys.h"

namespace platform {

namespace {

std::optional<UINT> virtualKeyOf(std::uint32_t usage) {
  const auto key = KeyboardKeyExt::keyOfUsage(usage);
  if (!key) return std::nullopt;
  const int k = static_cast<int>(*key);
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<UINT>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<UINT>(VK_F1 + (k - Qt::Key_F1));
  switch (*key) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Return: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    default: return std::nullopt;
  }
}

UINT modifiersOf(const std::vector<KeyboardModifier>& modifiers) {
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
  WinHotKeys() { QCoreApplication::instance()->installNativeEventFilter(this); }

  void unregisterAll() override {
    for (const auto& [id, callback] : callbacks_) UnregisterHotKey(nullptr, id);
    callbacks_.clear();
  }

  bool registerHotKey(const HotKeyBinding& binding, std::function<void()> onKeyDown) override {
    const auto vk = virtualKeyOf(binding.usage);
    if (!vk) return false;
    const int id = nextId_++;
    if (!RegisterHotKey(nullptr, id, modifiersOf(binding.modifiers), *vk)) return false;
    callbacks_[id] = std::move(onKeyDown);
    return true;
  }

  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    const auto* msg = static_cast<MSG*>(message);
    if (msg->message != WM_HOTKEY) return false;
    const auto it = callbacks_.find(static_cast<int>(msg->wParam));
    if (it == callbacks_.end()) return false;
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

}  // namespace platform
