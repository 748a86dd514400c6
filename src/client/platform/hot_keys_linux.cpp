#include "platform/hot_keys.h"

namespace platform {

// No global grab here: the stand-in records what would be registered.
HotKeys& hotKeys() {
  static RecordingHotKeys instance;
  return instance;
}

}  // namespace platform
