#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <QString>

#include "common/one_shot_timers.h"
#include "enum/enums.h"

inline constexpr std::chrono::milliseconds kDefaultDebounce{600};

// Per-tag debouncing: only the last call of a tag within its window runs, one
// window after that call. Calls of different tags never interfere; a key splits
// a tag further (one window per group of a proxy choice, say), and calls of
// different keys of one tag never interfere either. Arguments
// travel in the function's captures; a function that returns a task runs it
// detached. The function object is gone once it returns, so a coroutine must
// not be the capturing lambda itself: call a coroutine function from the lambda
// (`[this, silence] { applyProfile(silence); }`), which copies its arguments.
class Debouncer {
 public:
  explicit Debouncer(OneShotTimers& timers);
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  void call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration = kDefaultDebounce);
  void call(FunctionTag tag, const QString& key, std::function<void()> function,
            std::chrono::milliseconds duration = kDefaultDebounce);
  // Drops the tag's pending runs (of every key), if any.
  void cancel(FunctionTag tag);

  // Whether a run of the tag (of any key) is pending.
  [[nodiscard]] bool isPending(FunctionTag tag) const;
  [[nodiscard]] bool isPending(FunctionTag tag, const QString& key) const;

  // Tests swap in a manual clock; only while nothing is pending.
  void useTimers(OneShotTimers& timers) { timers_ = &timers; }

 private:
  OneShotTimers* timers_;
  // An entry without a timer remains after a cancel.
  std::map<std::pair<FunctionTag, QString>, std::unique_ptr<PendingTimer>> entries_;
};

Debouncer& debouncer();
