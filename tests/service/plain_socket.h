#pragma once

#include <cstdint>
#include <string>

namespace lumvik::test {

// A blocking TCP connection to 127.0.0.1:`port` (close-on-exec); -1 when it fails.
[[nodiscard]] int connectLoopback(uint16_t port);

[[nodiscard]] bool sendAll(int fd, const std::string& bytes);

struct Drained {
  std::string bytes;
  bool closed = false;  // the server ended the connection (end of stream or reset)
};

// Reads what the server sends until it ends the connection or `timeoutMs` passed.
[[nodiscard]] Drained drainUntilClosed(int fd, int timeoutMs);

}  // namespace lumvik::test
