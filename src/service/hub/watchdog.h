#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>

namespace lumvik {

// One deadline of a connection, kept on the connection's strand: when it passes, `onExpiry`
// runs there once. Setting a new deadline replaces the old one.
class Watchdog : public std::enable_shared_from_this<Watchdog> {
 public:
  using Clock = std::chrono::steady_clock;

  Watchdog(asio::any_io_executor strand, std::function<void()> onExpiry)
      : timer_(std::move(strand)), onExpiry_(std::move(onExpiry)) {}

  void expireAt(Clock::time_point deadline) {
    expired_ = false;
    const uint64_t generation = ++generation_;
    timer_.expires_at(deadline);
    timer_.async_wait([weak = weak_from_this(), generation](const std::error_code& error) {
      const auto self = weak.lock();
      if (error || !self || self->generation_ != generation) return;
      self->expired_ = true;
      self->onExpiry_();
    });
  }
  void expireAfter(std::chrono::milliseconds limit) { expireAt(Clock::now() + limit); }

  void disarm() {
    ++generation_;
    timer_.cancel();
  }

  // Whether the last deadline passed (until a new one is set).
  [[nodiscard]] bool expired() const { return expired_; }

 private:
  asio::steady_timer timer_;
  std::function<void()> onExpiry_;
  uint64_t generation_ = 0;
  bool expired_ = false;
};

// Lets the connection table close a connection from any thread: the close runs on the
// connection's strand, through whatever serves the connection at that moment.
class ConnectionCloser : public std::enable_shared_from_this<ConnectionCloser> {
 public:
  explicit ConnectionCloser(asio::any_io_executor strand) : strand_(std::move(strand)) {}

  // On the strand.
  void bind(std::function<void()> close) { close_ = std::move(close); }

  // From any thread.
  void closeSoon();

 private:
  asio::any_io_executor strand_;
  std::function<void()> close_;
};

}  // namespace lumvik
