#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hub/http_message.h"

namespace lumvik {

// Accepts or refuses the executable image of a process (its full path).
using ImageFilter = std::function<bool(const std::string& image)>;

// Identifies the processes that hold the peer's end of a loopback connection now. The result
// exists only when there is at least one and every one runs an image that `allowed` accepts;
// it keeps those processes in view so that a later request can check they are unchanged.
// Linux finds the holders from the socket tables and every process's open files (a process can
// hand its socket on or replace its image, so this is a check at one moment); Windows asks the
// TCP table for the socket's owner process.
[[nodiscard]] std::shared_ptr<const CallerIdentity> identifyPeer(const ConnectionEndpoints& endpoints,
                                                                 const ImageFilter& allowed);

// The full path of the running executable.
[[nodiscard]] std::string currentExecutablePath();

// The canonical form of a path for comparison (symbolic links resolved where possible).
[[nodiscard]] std::string canonicalPath(const std::string& path);

// Whether two canonical image paths name the same file (letter case ignored on Windows).
[[nodiscard]] bool sameImage(const std::string& a, const std::string& b);

}  // namespace lumvik
