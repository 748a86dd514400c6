#include "platform/hot_keys.h"

namespace platform {

// No global grab here: the stand-in records what would be registered.
HotKeys& hotKeys() {
  static RecordingHotKeys instance;
  return instance;
}

std::optional<std::uint32_t> usageOfNativeScanCode(std::uint32_t nativeScanCode) {
  return usageOfX11KeyCode(nativeScanCode);
}

}  // namespace platform
