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
#include "common/detached.h"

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

  runDetached(detail::forwardResult(std::move(task), result), QStringLiteral("A time-limited task"));
  co_return co_await result.future();
}

// Waits until `sender` emits `signal`, at most `limit` (no limit when negative).
// True when the signal came, false when the limit passed or the sender was
// destroyed first.
//
// Waiting through qCoro(sender, signal, timeout) is not safe with QCoro 0.8: a
// signal queued just before the time-out is delivered into the awaiter after
// it was destroyed. Here the connections belong to a receiver that lives in
// this coroutine's frame and only complete a shared result, so nothing can
// reach the wait once it has ended.
template <class Sender, class Signal>
QCoro::Task<bool> waitForSignal(Sender* sender, Signal signal, std::chrono::milliseconds limit) {
  if (sender == nullptr) co_return false;
  Completer<bool> result;
  QObject receiver;
  QObject::connect(sender, signal, &receiver, [result]() mutable { result.complete(true); });
  QObject::connect(sender, &QObject::destroyed, &receiver, [result]() mutable { result.complete(false); });
  QTimer timer;
  if (limit.count() >= 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &receiver, [result]() mutable { result.complete(false); });
    timer.start(limit);
  }
  co_return co_await result.future();
}
