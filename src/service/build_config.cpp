#include "build_config.h"

#include <cstdlib>

// Generated for each helper program: LUMVIK_ALLOWED_SHA256, LUMVIK_HUB_PORT,
// LUMVIK_TEST_BUILD and LUMVIK_ALLOWED_CALLERS.
#include "helper_variant.h"

namespace lumvik::build {

std::string_view allowedSha256() { return LUMVIK_ALLOWED_SHA256; }

uint16_t hubPort() {
  if (isTestBuild()) {
    if (const char* value = std::getenv("LUMVIK_HELPER_TEST_PORT")) {
      const long port = std::strtol(value, nullptr, 10);
      if (port > 0 && port <= 65535) return static_cast<uint16_t>(port);
    }
  }
  return LUMVIK_HUB_PORT;
}

std::vector<std::string> allowedCallers() { return LUMVIK_ALLOWED_CALLERS; }

bool isTestBuild() { return LUMVIK_TEST_BUILD != 0; }

}  // namespace lumvik::build
