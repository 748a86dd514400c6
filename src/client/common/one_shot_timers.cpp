#include "common/one_shot_timers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>
#include <unordered_map>

namespace {

// One QObject hosts every timer, so no timer object is deleted inside its own
// expiry.
class TimerHost final : public QObject {
 public:
  int start(std::chrono::milliseconds delay, std::function<void()> onExpiry) {
    const auto id = startTimer(delay, Qt::PreciseTimer);
    if (id != 0) functions_.emplace(id, std::move(onExpiry));
    return id;
  }

  void cancel(int id) {
    if (functions_.erase(id) == 0) return;
    // After the application object is gone there is no event loop to tell.
    if (QCoreApplication::instance() != nullptr) killTimer(id);
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    const auto id = event->timerId();
    const auto found = functions_.find(id);
    if (found == functions_.end()) return;
    killTimer(id);
    auto function = std::move(found->second);
    functions_.erase(found);
    function();
  }

 private:
  std::unordered_map<int, std::function<void()>> functions_;
};

class EventLoopHandle final : public PendingTimer {
 public:
  EventLoopHandle(TimerHost& host, int id) : host_(host), id_(id) {}
  ~EventLoopHandle() override { host_.cancel(id_); }

 private:
  TimerHost& host_;
  int id_;
};

class EventLoopTimers final : public OneShotTimers {
 public:
  std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> onExpiry) override {
    const auto id = host_.start(delay, std::move(onExpiry));
    return std::make_unique<EventLoopHandle>(host_, id);
  }

 private:
  TimerHost host_;
};

}  // namespace

OneShotTimers& eventLoopTimers() {
  static EventLoopTimers instance;
  return instance;
}

class ManualTimers::Handle final : public PendingTimer {
 public:
  Handle(ManualTimers& owner, Key key) : owner_(owner), key_(key), alive_(owner.alive_) {}
  ~Handle() override {
    if (!alive_.expired()) owner_.cancel(key_);
  }

 private:
  ManualTimers& owner_;
  Key key_;
  std::weak_ptr<bool> alive_;
};

ManualTimers::~ManualTimers() = default;

std::unique_ptr<PendingTimer> ManualTimers::start(std::chrono::milliseconds delay, std::function<void()> onExpiry) {
  const Key key{now_ + std::max(delay, std::chrono::milliseconds(0)), nextSerial_++};
  timers_.emplace(key, std::move(onExpiry));
  return std::make_unique<Handle>(*this, key);
}

void ManualTimers::advance(std::chrono::milliseconds by) {
  const auto until = now_ + by;
  while (!timers_.empty() && timers_.begin()->first.due <= until) {
    auto first = timers_.begin();
    now_ = first->first.due;
    auto function = std::move(first->second);
    timers_.erase(first);
    function();
  }
  now_ = until;
}
