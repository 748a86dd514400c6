/*
 * Blocks synchronous code on a coroutine by wrapping it in one that stores any exception as data,
 * then rethrows that exception once the wait is over.
 */
#pragma once

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace testing_detail {

// After capture exactly one member is set: value on return, error on a throw.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};

// std::optional<void> is ill-formed, so only the error is kept; null means the task finished.
struct VoidOutcome {
  std::exception_ptr error;
};

template <class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
  Outcome<T> outcome;
  try {
    outcome.value.emplace(co_await task);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

inline QCoro::Task<VoidOutcome> captureVoid(QCoro::Task<> task) {
  VoidOutcome outcome;
  try {
    co_await task;
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

}  // namespace testing_detail

// Runs the event loop until `task` ends and gives its value or throws its error.
// (QCoro::waitFor never returns when the task throws.)
template <class T>
T awaitTask(QCoro::Task<T>&& task) {
  auto outcome = QCoro::waitFor(testing_detail::capture(std::move(task)));
  if (outcome.error) std::rethrow_exception(outcome.error);
  // A null error guarantees that capture filled value.
  return std::move(*outcome.value);
}

inline void awaitTask(QCoro::Task<>&& task) {
  const auto outcome = QCoro::waitFor(testing_detail::captureVoid(std::move(task)));
  if (outcome.error) std::rethrow_exception(outcome.error);
}

// A named task is moved from as well, so the caller must not await it again.
template <class T>
T awaitTask(QCoro::Task<T>& task) {
  return awaitTask(std::move(task));
}
