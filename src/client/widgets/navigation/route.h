#pragma once

// One entry of the navigator's stack: a page or a modal layer. Its result is
// delivered once, when it is popped (or destroyed unpopped: then without a result).

#include <QObject>
#include <QPointer>
#include <any>
#include <coroutine>
#include <memory>
#include <vector>

class QWidget;

class Route final : public QObject {
  Q_OBJECT
 public:
  enum class Kind { page, modal };

  struct Completion {
    bool done = false;
    std::any result;
    std::vector<std::coroutine_handle<>> waiters;
  };

  Route(Kind kind, QObject* parent);
  ~Route() override;

  [[nodiscard]] Kind kind() const { return kind_; }
  // The frame widget that holds the route's content (a page or a modal layer).
  [[nodiscard]] QWidget* frame() const { return frame_; }
  void setFrame(QWidget* frame) { frame_ = frame; }
  [[nodiscard]] bool isDone() const { return completion_->done; }

  // Ends the route with `result` (empty: none) and resumes whoever awaits it.
  void complete(std::any result);

  // co_await route->result(): the popped value, empty when dismissed.
  struct Awaiter {
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->done; }
    void await_suspend(std::coroutine_handle<> h) { completion->waiters.push_back(h); }
    std::any await_resume() const { return completion->result; }
  };
  [[nodiscard]] Awaiter result() const { return Awaiter{completion_}; }

 private:
  Kind kind_;
  QPointer<QWidget> frame_;
  std::shared_ptr<Completion> completion_ = std::make_shared<Completion>();
};
