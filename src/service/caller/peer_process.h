#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hub/http_message.h"

namespace lumvik {

// The executable images of the processes that hold the peer's end of a loopback connection
// (found from the system's TCP table); nothing when the peer cannot be identified.
[[nodiscard]] std::optional<std::vector<std::string>> peerProcessImages(
    const ConnectionEndpoints& endpoints);

// The full path of the running executable.
[[nodiscard]] std::string currentExecutablePath();

// The canonical form of a path for comparison (symbolic links resolved where possible).
[[nodiscard]] std::string canonicalPath(const std::string& path);

// Whether two canonical image paths name the same file (letter case ignored on Windows).
[[nodiscard]] bool sameImage(const std::string& a, const std::string& b);

}  // namespace lumvik
