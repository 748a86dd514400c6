/*
 * Accepts the callback and drops it, so it never runs.
 */
#include "platform/session_end.h"

namespace platform::session_end {

void watch(std::function<void()>) {}

}  // namespace platform::session_end
