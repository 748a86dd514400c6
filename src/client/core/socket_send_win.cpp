/*
 * Hands bytes to Winsock in a loop until it has taken them all or a call takes none, then returns
 * the count taken so far.
 */
#include "core/socket_send.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

#pragma comment(lib, "ws2_32.lib")

std::size_t sendWithoutWaiting(qintptr descriptor, const char* data, std::size_t size) {
  // The socket is non-blocking: a full buffer fails with WSAEWOULDBLOCK.
  std::size_t sent = 0;
  while (sent < size) {
    // `send` takes an int length, hence the cap.
    const int chunk = static_cast<int>(std::min<std::size_t>(size - sent, INT_MAX));
    const int count = ::send(static_cast<SOCKET>(descriptor), data + sent, chunk, 0);
    if (count == SOCKET_ERROR || count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  return sent;
}
