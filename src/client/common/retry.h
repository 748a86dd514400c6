#pragma once

#include <chrono>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace detail {
template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
  using type = T;
};
}  // namespace detail

inline constexpr int kRetryTries = 3;
inline constexpr std::chrono::milliseconds kRetryDelay{200};

// Runs `task` up to three times, waiting `delay` between tries, while
// `shouldRetry(result)` holds; returns the first result for which it does not
// hold, or the third result. Errors of the task or the condition are not caught.
template <class Condition, class TaskFn>
auto retry(Condition shouldRetry, TaskFn task, std::chrono::milliseconds delay = kRetryDelay)
    -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<TaskFn&>>::type> {
  for (int attempt = 1;; ++attempt) {
    auto result = co_await task();
    if (attempt == kRetryTries || !shouldRetry(std::as_const(result))) co_return result;
    co_await QCoro::sleepFor(delay);
  }
}
