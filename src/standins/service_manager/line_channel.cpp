/*
 * Reads a descriptor in chunks, collects the bytes in a buffer and hands them out as lines.
 * readLine tries takeLine before it polls, because one read may have brought several lines; fill
 * runs only when the buffer holds no whole line. Neither reading nor writing closes the
 * descriptor.
 */
#include "line_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace lumvik::manager {

bool LineChannel::fill() {
  char chunk[1024];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
}

std::optional<std::string> LineChannel::takeLine() {
  const size_t feed = buffer_.find('\n');
  if (feed == std::string::npos) return std::nullopt;
  std::string line = buffer_.substr(0, feed);
  buffer_.erase(0, feed + 1);
  return line;
}

std::optional<std::string> LineChannel::readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (auto line = takeLine()) return line;
    // The wait is worked out anew each round, so a peer that sends its line in small pieces cannot
    // stretch the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !fill()) return std::nullopt;
  }
}

bool writeAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    // A pipe refuses send with ENOTSOCK, so the same bytes go through write instead.
    if (n < 0 && errno == ENOTSOCK) {
      const ssize_t w = ::write(fd, data.data() + sent, data.size() - sent);
      if (w <= 0) return false;
      sent += static_cast<size_t>(w);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace lumvik::manager
