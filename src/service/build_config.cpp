/*
 * Supplies the helper's build-time settings, with environment overrides that take effect in test
 * builds alone. Digest, port and callers come from generated macros; connection limits start from
 * their defaults. An unusable override leaves the value in place.
 */
#include "build_config.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "hub/listener.h"

// Generated for each helper program: LUMVIK_ALLOWED_SHA256, LUMVIK_HUB_PORT,
// LUMVIK_TEST_BUILD and LUMVIK_ALLOWED_CALLERS.
#include "helper_variant.h"

namespace lumvik::build {

std::string_view allowedSha256() { return LUMVIK_ALLOWED_SHA256; }

namespace {

// A positive whole number from a test setting.
std::optional<long> testSetting(const char* name) {
  if (!isTestBuild()) return std::nullopt;
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Parsing stops at the first non-digit: "250ms" gives 250, while "abc" gives 0 and is refused
  // below.
  const long number = std::strtol(value, nullptr, 10);
  if (number <= 0) return std::nullopt;
  return number;
}

}  // namespace

ConnectionLimits connectionLimits() {
  ConnectionLimits limits;
  // Lowers the default cap to the room for sockets and never raises it.
  limits.maxConnections = std::min(limits.maxConnections, socketRoom());
  if (const auto ms = testSetting("LUMVIK_HELPER_TEST_HEAD_MS")) limits.head = std::chrono::milliseconds(*ms);
  if (const auto ms = testSetting("LUMVIK_HELPER_TEST_BODY_MS")) limits.body = std::chrono::milliseconds(*ms);
  if (const auto ms = testSetting("LUMVIK_HELPER_TEST_IDLE_MS")) limits.idle = std::chrono::milliseconds(*ms);
  // Applied after the cap above, so a test count replaces it even when larger.
  if (const auto count = testSetting("LUMVIK_HELPER_TEST_MAX_CONNECTIONS")) {
    limits.maxConnections = static_cast<size_t>(*count);
  }
  return limits;
}

uint16_t hubPort() {
  if (isTestBuild()) {
    if (const char* value = std::getenv("LUMVIK_HELPER_TEST_PORT")) {
      const long port = std::strtol(value, nullptr, 10);
      // The range check comes before the narrowing cast: 70000 would otherwise wrap to 4464.
      if (port > 0 && port <= 65535) return static_cast<uint16_t>(port);
    }
  }
  return LUMVIK_HUB_PORT;
}

std::vector<std::string> allowedCallers() { return LUMVIK_ALLOWED_CALLERS; }

bool isTestBuild() { return LUMVIK_TEST_BUILD != 0; }

}  // namespace lumvik::build
