#pragma once

#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "common/completer.h"

inline constexpr std::chrono::milliseconds kDefaultTimeLimit{180'000};
inline constexpr std::chrono::milliseconds kTimeoutCleanupDelay{300};

// The result of a time-limited task without a fallback, when the limit passed.
class TimeoutError : public std::runtime_error {
 public:
  TimeoutError() : std::runtime_error("timed out") {}
};

template <class T>
struct TimeLimit {
  // Gives the result when the limit passes first; without one the result is a
  // TimeoutError.
  std::function<T()> onTimeout;
  // Called once, `cleanupDelay` after the limit, whether or not the result came
  // in time (it drops whatever the late result would have completed).
  std::function<void()> onCleanup;
  std::chrono::milliseconds limit = kDefaultTimeLimit;
  std::chrono::milliseconds cleanupDelay = kTimeoutCleanupDelay;
};

namespace detail {

template <class T>
QCoro::Task<> forwardResult(QCoro::Task<T> task, Completer<T> result) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      result.complete();
    } else {
      result.complete(co_await std::move(task));
    }
  } catch (...) {
    result.completeError(std::current_exception());
  }
}

}  // namespace detail

// The task's result, or `onTimeout()` when the limit passes first. The task is
// not cancelled; its late result is dropped. Runs on the calling thread's event
// loop.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, TimeLimit<T> options) {
  Completer<T> result;
  // The timer lives in the frame, so it is gone as soon as the result is given.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [result, onTimeout = options.onTimeout]() mutable {
    if (result.isCompleted()) return;
    try {
      if (!onTimeout) throw TimeoutError();
      if constexpr (std::is_void_v<T>) {
        onTimeout();
        result.complete();
      } else {
        result.complete(onTimeout());
      }
    } catch (...) {
      result.completeError(std::current_exception());
    }
  });
  limit.start(options.limit);
  if (options.onCleanup) QTimer::singleShot(options.limit + options.cleanupDelay, std::move(options.onCleanup));

  detail::forwardResult(std::move(task), result);
  co_return co_await result.future();
}
