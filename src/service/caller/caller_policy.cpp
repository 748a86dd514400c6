/*
 * Builds the check that ties a connection to allowed executables, and the client path beside a
 * helper.
 */
#include "caller/caller_policy.h"

#include "caller/peer_process.h"

namespace lumvik {

std::string clientBeside(const std::string& helperPath) {
  const size_t separator = helperPath.find_last_of("/\\");
  // Keeps the separator: "/opt/a/helper" gives "/opt/a/". A bare file name gives an empty folder.
  const std::string folder = separator == std::string::npos ? std::string() : helperPath.substr(0, separator + 1);
  return folder + std::string(kClientExecutable);
}

CallerCheck makeCallerCheck(std::vector<std::string> allowedImages) {
  // sameImage expects canonical paths, so they are resolved once here.
  for (auto& image : allowedImages) image = canonicalPath(image);
  return [allowed = std::move(allowedImages)](const ConnectionEndpoints& endpoints) {
    return identifyPeer(endpoints, [&allowed](const std::string& image) {
      for (const auto& candidate : allowed) {
        if (sameImage(image, candidate)) return true;
      }
      return false;
    });
  };
}

}  // namespace lumvik
