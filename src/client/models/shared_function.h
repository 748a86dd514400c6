#pragma once

// A callable field of a value record. Records compare functions by identity:
// copies of one SharedFunction are equal, two separately made ones are not,
// even when they wrap the same code.

#include <QString>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class SharedFunction;

template <class R, class... Args>
class SharedFunction<R(Args...)> {
 public:
  SharedFunction() = default;

  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, SharedFunction> && std::is_invocable_r_v<R, F&, Args...>)
  SharedFunction(F&& function)  // NOLINT(google-explicit-constructor): a record field takes a lambda
      : function_(std::make_shared<const std::function<R(Args...)>>(std::forward<F>(function))) {}

  [[nodiscard]] explicit operator bool() const { return function_ && *function_; }

  // Calling an empty function throws std::bad_function_call.
  R operator()(Args... args) const {
    if (!function_) throw std::bad_function_call();
    return (*function_)(std::forward<Args>(args)...);
  }

  bool operator==(const SharedFunction&) const = default;

  [[nodiscard]] std::size_t identityHash() const { return std::hash<const void*>{}(function_.get()); }

  [[nodiscard]] QString toString() const {
    return *this ? QStringLiteral("Closure") : QStringLiteral("null");
  }

 private:
  std::shared_ptr<const std::function<R(Args...)>> function_;
};
