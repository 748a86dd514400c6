#pragma once

#include <utility>

// A copy of `value` changed by `change`, which receives the copy by reference:
//   const auto next = copyWith(config, [](Config& c) { c.mixedPort = 7891; });
template <class T, class F>
[[nodiscard]] T copyWith(T value, F&& change) {
  std::forward<F>(change)(value);
  return value;
}
