#pragma once

#include <chrono>
#include <cstddef>

namespace lumvik {

// What one client may hold of the helper: the client makes a few short calls, each with a
// 2-second limit, so nothing here gets in its way.
struct ConnectionLimits {
  // From the first byte of a request to the end of its head.
  std::chrono::milliseconds head{5000};
  // From the end of a head to the end of its body; also the time to send a response.
  std::chrono::milliseconds body{10000};
  // A connection that waits for a request (or, in HTTP/2, has no stream) is closed after this.
  std::chrono::milliseconds idle{30000};
  // Open connections; past this the one that has waited longest for its client is closed.
  size_t maxConnections = 1024;
  // HTTP/2 requests of one connection whose handlers run or wait to run.
  size_t maxStreamsInProgress = 8;
};

}  // namespace lumvik
