#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// A started one-shot timer. Destroying the handle cancels it; a handle may be
// destroyed from inside its own expiry function.
class PendingTimer {
 public:
  virtual ~PendingTimer() = default;
};

// A source of one-shot timers. The debouncer and the throttler take one, so
// tests can drive them with a manual clock instead of real time.
class OneShotTimers {
 public:
  virtual ~OneShotTimers() = default;
  [[nodiscard]] virtual std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay,
                                                            std::function<void()> onExpiry) = 0;
};

// Timers of the current thread's Qt event loop.
OneShotTimers& eventLoopTimers();

// A manual clock: timers fire only when `advance` moves the time past them, in
// order of their due time (and of their start for equal times).
class ManualTimers final : public OneShotTimers {
 public:
  ManualTimers() = default;
  ManualTimers(const ManualTimers&) = delete;
  ManualTimers& operator=(const ManualTimers&) = delete;
  ~ManualTimers() override;

  [[nodiscard]] std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay,
                                                    std::function<void()> onExpiry) override;
  // Moves the clock forward, firing every timer that falls due on the way
  // (including timers started by the fired functions).
  void advance(std::chrono::milliseconds by);

  [[nodiscard]] std::chrono::milliseconds now() const { return now_; }
  [[nodiscard]] std::size_t pendingCount() const { return timers_.size(); }

 private:
  class Handle;
  struct Key {
    std::chrono::milliseconds due;
    std::uint64_t serial;
    auto operator<=>(const Key&) const = default;
  };

  void cancel(const Key& key) { timers_.erase(key); }

  std::chrono::milliseconds now_{0};
  std::uint64_t nextSerial_ = 0;
  std::map<Key, std::function<void()>> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
