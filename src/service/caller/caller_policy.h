#pragma once

#include <string>
#include <vector>

#include "hub/route_chain.h"

namespace lumvik {

#ifdef _WIN32
inline constexpr std::string_view kClientExecutable = "norvale.exe";
#else
inline constexpr std::string_view kClientExecutable = "norvale";
#endif

// The client program installed beside the helper at `helperPath`.
[[nodiscard]] std::string clientBeside(const std::string& helperPath);

// The identification run when a connection is accepted: it trusts the connection only when
// every process holding its peer end runs one of the allowed images.
[[nodiscard]] CallerCheck makeCallerCheck(std::vector<std::string> allowedImages);

}  // namespace lumvik
