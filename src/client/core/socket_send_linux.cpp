#include "core/socket_send.h"

#include <cerrno>

#include <sys/socket.h>

std::size_t sendWithoutWaiting(qintptr descriptor, const char* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    // No SIGPIPE from a closed peer: the failure is reported like any other.
    const ssize_t count =
        ::send(static_cast<int>(descriptor), data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;
  }
  return sent;
}
