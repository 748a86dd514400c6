#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "common/one_shot_timers.h"
#include "enum/enums.h"

inline constexpr std::chrono::milliseconds kDefaultThrottle{600};

struct ThrottleOptions {
  std::chrono::milliseconds duration = kDefaultThrottle;
  // Run the function at once rather than at the end of the window.
  bool fire = false;
};

// Per-tag throttling: the first call of a window is accepted and runs at the
// window's end (or at once with `fire`); every other call of the tag until the
// window ends is refused and its function dropped. As with the debouncer, an
// asynchronous function is started from the lambda, not written as one.
class Throttler {
 public:
  explicit Throttler(OneShotTimers& timers);
  Throttler(const Throttler&) = delete;
  Throttler& operator=(const Throttler&) = delete;

  // True when the call was refused because the tag is blocked.
  bool call(FunctionTag tag, std::function<void()> function, ThrottleOptions options = {});
  // Drops the pending run and unblocks the tag.
  void cancel(FunctionTag tag);

  [[nodiscard]] bool isBlocked(FunctionTag tag) const;

  // Tests swap in a manual clock; only while nothing is pending.
  void useTimers(OneShotTimers& timers) { timers_ = &timers; }

 private:
  struct Entry {
    std::unique_ptr<PendingTimer> timer;
    std::uint64_t window = 0;
  };
  void endWindow(FunctionTag tag, std::uint64_t window);

  OneShotTimers* timers_;
  std::map<FunctionTag, Entry> entries_;
  std::uint64_t nextWindow_ = 0;
};

Throttler& throttler();
