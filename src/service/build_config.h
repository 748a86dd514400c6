#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hub/connection_limits.h"

// Settings fixed when a helper program is built (see CMakeLists.txt): the one program digest
// it allows, its port, and the callers that may start and stop programs.
namespace lumvik::build {

// 64 lower-case hexadecimal characters.
[[nodiscard]] std::string_view allowedSha256();

// 47890, or in test builds the port named by LUMVIK_HELPER_TEST_PORT.
[[nodiscard]] uint16_t hubPort();

// Executable paths allowed to call /start and /stop; empty means the client beside the helper.
[[nodiscard]] std::vector<std::string> allowedCallers();

// The connection limits: the defaults, the cap lowered to what the process may open; in test
// builds LUMVIK_HELPER_TEST_{HEAD,BODY,IDLE}_MS and LUMVIK_HELPER_TEST_MAX_CONNECTIONS.
[[nodiscard]] ConnectionLimits connectionLimits();

// Test builds honour LUMVIK_HELPER_TEST_* variables; the shipped helper ignores them.
[[nodiscard]] bool isTestBuild();

}  // namespace lumvik::build
