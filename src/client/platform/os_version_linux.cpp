/*
 * Answers with a constant, so callers here never meet the 0 that the Windows variant returns on
 * failure.
 */
#include "platform/os_version.h"

namespace platform::os_version {

int windowsMajorVersion() { return 10; }

}  // namespace platform::os_version
