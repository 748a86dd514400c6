#pragma once

// Runs a task to its end in a nested event loop and gives its value, or throws
// its error. (QCoro::waitFor never returns when the awaited task throws, so the
// task is awaited inside a coroutine that keeps the error for the caller.)

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace testing_await {

template <class T>
struct Outcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
};

template <class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
  Outcome<T> outcome;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      outcome.value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

}  // namespace testing_await

template <class T>
T awaitTask(QCoro::Task<T>&& task) {
  auto outcome = QCoro::waitFor(testing_await::capture(std::move(task)));
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// A task the test keeps in a variable; it is used up.
template <class T>
T awaitTask(QCoro::Task<T>& task) {
  return awaitTask(std::move(task));
}

// Whether the task ends with an error of type E (false for another error or none).
template <class E, class T>
bool failsWith(QCoro::Task<T>&& task) {
  try {
    awaitTask(std::move(task));
  } catch (const E&) {
    return true;
  } catch (...) {
  }
  return false;
}
