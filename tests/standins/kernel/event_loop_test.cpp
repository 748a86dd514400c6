#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "event_loop.h"

namespace lumvik {
namespace {

// Without TCP_NODELAY a result written while an earlier one is unacknowledged
// waits for the delayed acknowledgement (about 40 ms per pipelined request).
TEST(EventLoop, TheKernelSocketSendsWithoutDelay) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  std::string error;
  const int fd = connectLoopback(ntohs(address.sin_port), error);
  ASSERT_GE(fd, 0) << error;
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
  EXPECT_NE(noDelay, 0);
  ::close(fd);
  ::close(listener);
}

}  // namespace
}  // namespace lumvik
