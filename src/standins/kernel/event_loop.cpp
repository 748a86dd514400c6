/*
 * Serves one TCP connection and a set of timers on a single thread with poll. Received bytes go
 * through the line splitter to the callback given to run(), which can queue answers with send()
 * and delayed tasks with after(). Output the socket does not take at once stays in output_ until
 * poll reports room. Nothing here is locked, so all calls belong on the thread that runs the loop.
 * The loop owns the socket and closes it on destruction.
 */
#include "event_loop.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumvik {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// A client that stops reading must not make the kernel grow without bound.
constexpr std::size_t kMaxBufferedOutput = std::size_t{256} << 20;
constexpr int kFlushWaitMs = 500;

}  // namespace

int connectLoopback(int port, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket still blocks here, so the outcome of the connection is known when connect returns.
  // It becomes non-blocking only afterwards, which writeSome() relies on.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // Each result goes out at once, not after the client acknowledged the previous one.
  const int noDelay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

EventLoop::EventLoop(int socket) : socket_(socket) {}

EventLoop::~EventLoop() {
  if (socket_ >= 0) ::close(socket_);
}

void EventLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
  // The sequence number breaks ties: two tasks due at the same instant run in the order they were
  // added.
  timers_.emplace(std::make_pair(Clock::now() + delay, sequence_++), std::move(task));
}

void EventLoop::send(std::string line) {
  // A line that would pass the limit is dropped whole, so the client does not receive half of one.
  if (output_.size() + line.size() > kMaxBufferedOutput) {
    std::fprintf(stderr, "lumvikCore: the client does not read its results; a line was dropped\n");
    return;
  }
  output_ += line;
  writeSome();
}

bool EventLoop::writeSome() {
  while (!output_.empty()) {
    const ssize_t written = ::send(socket_, output_.data(), output_.size(), MSG_NOSIGNAL);
    if (written > 0) {
      // The socket may take only part of the data; the rest moves to the front and is tried again.
      output_.erase(0, static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A full socket buffer is not a failure: the rest stays queued, and run() asks poll for
    // POLLOUT.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // the connection is gone; the read side will see it
  }
  return true;
}

int EventLoop::pollTimeout() const {
  if (timers_.empty()) return -1;
  // Rounded up, because a timer due in 0.4 ms would otherwise give a wait of 0 and poll would spin
  // until it is due.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first.first - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, std::numeric_limits<int>::max()));
}

void EventLoop::runDueTimers() {
  // Only timers due when the pass starts run; those they add wait for the next pass.
  const auto now = Clock::now();
  while (!timers_.empty() && timers_.begin()->first.first <= now) {
    // The task leaves the map before it runs, so it can add timers without disturbing the erase.
    auto task = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    task();
  }
}

int EventLoop::run(const std::function<void(std::string_view line)>& onLine) {
  std::string buffer(kReadChunk, '\0');
  for (;;) {
    // POLLOUT is requested only while output waits; an idle socket is nearly always writable and
    // would wake poll at once.
    pollfd entry{socket_, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
    const int ready = ::poll(&entry, 1, pollTimeout());
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "lumvikCore: poll: %s\n", std::strerror(errno));
      return 1;
    }
    if (ready > 0 && (entry.revents & POLLOUT)) writeSome();
    if (ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t count = ::recv(socket_, buffer.data(), buffer.size(), 0);
      if (count == 0) return 0;  // the client closed the connection
      if (count < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return 0;
      if (count > 0) {
        const std::size_t droppedBefore = splitter_.droppedLines();
        for (const auto& line : splitter_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
          onLine(line);
        }
        if (splitter_.droppedLines() != droppedBefore) {
          std::fprintf(stderr, "lumvikCore: dropped an over-long line\n");
        }
      }
    }
    runDueTimers();
  }
}

void EventLoop::flush() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kFlushWaitMs);
  while (!output_.empty() && Clock::now() < deadline) {
    if (!writeSome()) return;
    if (output_.empty()) return;
    pollfd entry{socket_, POLLOUT, 0};
    ::poll(&entry, 1, kFlushWaitMs);
  }
}

}  // namespace lumvik
