#pragma once

// One thread, one socket: the connection to the client and the kernel's timers, driven
// by poll(2).

#include "kernel.h"
#include "protocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace lumvik {

// Connects to 127.0.0.1:port. Returns the socket, or -1 with the reason in `error`.
[[nodiscard]] int connectLoopback(int port, std::string& error);

class EventLoop final : public Scheduler, public Outbox {
 public:
  explicit EventLoop(int socket);
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  void after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void send(std::string line) override;

  // Reads lines into `onLine` and runs due timers until the client closes the connection.
  // Returns the process exit code.
  int run(const std::function<void(std::string_view line)>& onLine);

  // Writes what is still buffered, waiting at most a moment; used before the process ends.
  void flush();

 private:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] int pollTimeout() const;
  void runDueTimers();
  bool writeSome();

  int socket_;
  std::string output_;
  std::multimap<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> timers_;
  std::uint64_t sequence_ = 0;
  LineSplitter splitter_;
};

}  // namespace lumvik
