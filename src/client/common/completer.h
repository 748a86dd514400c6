#pragma once

#include <QObject>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// Emitted once when a completer completes. An implementation detail of Completer.
class CompletionSignal final : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void completed();
};

// A result that is completed later, on the thread that awaits it. Copies share
// the same result. The first completion wins; later ones are ignored and return
// false.
template <class T>
class Completer {
 public:
  Completer() : state_(std::make_shared<State>()) {}

  [[nodiscard]] bool isCompleted() const { return state_->completed; }

  bool complete(T value) {
    if (state_->completed) return false;
    state_->value = std::move(value);
    finish();
    return true;
  }

  bool completeError(std::exception_ptr error) {
    if (state_->completed) return false;
    state_->error = std::move(error);
    finish();
    return true;
  }

  // Completes with the empty value unless already completed.
  bool safeComplete()
    requires std::is_default_constructible_v<T>
  {
    return complete(T{});
  }

  // Waits for the completion; any number of awaiters may wait.
  [[nodiscard]] QCoro::Task<T> future() const { return wait(state_); }

 private:
  struct State {
    bool completed = false;
    std::optional<T> value;
    std::exception_ptr error;
    CompletionSignal signal;
  };

  void finish() {
    state_->completed = true;
    Q_EMIT state_->signal.completed();
  }

  static QCoro::Task<T> wait(std::shared_ptr<State> state) {
    if (!state->completed) co_await qCoro(&state->signal, &CompletionSignal::completed);
    if (state->error) std::rethrow_exception(state->error);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return T(*state->value);
  }

  std::shared_ptr<State> state_;
};

template <>
class Completer<void> {
 public:
  Completer() : inner_() {}
  [[nodiscard]] bool isCompleted() const { return inner_.isCompleted(); }
  bool complete() { return inner_.complete(true); }
  bool completeError(std::exception_ptr error) { return inner_.completeError(std::move(error)); }
  bool safeComplete() { return complete(); }
  [[nodiscard]] QCoro::Task<> future() const { return wait(inner_); }

 private:
  static QCoro::Task<> wait(Completer<bool> inner) { co_await inner.future(); }
  Completer<bool> inner_;
};
