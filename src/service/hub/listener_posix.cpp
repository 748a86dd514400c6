#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "hub/connection_table.h"
#include "hub/listener.h"

namespace lumvik {

asio::error_code openListenerSocket(asio::ip::tcp::acceptor& acceptor) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return asio::error_code(errno, asio::system_category());
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  asio::error_code error;
  acceptor.assign(asio::ip::tcp::v4(), fd, error);
  if (error) ::close(fd);
  return error;
}

size_t socketRoom() {
  // Room for the runtime, the started program's pipes, the files read to identify callers and
  // the sockets of connections being closed for room.
  constexpr rlim_t kReserved = 64 + ConnectionTable::kClosingSlack;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return limit.rlim_cur > 2 * kReserved ? static_cast<size_t>(limit.rlim_cur - kReserved) : kReserved;
}

}  // namespace lumvik
