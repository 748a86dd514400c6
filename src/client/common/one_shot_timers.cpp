/*
 * Provides one-shot timers in two forms, one driven by the Qt event loop and one by a clock that
 * moves only through advance(). Both return a handle that cancels its timer when destroyed and has
 * no effect once the timer has fired. Both also take the function out of their table before
 * running it, so it may start or cancel timers itself.
 */
#include "common/one_shot_timers.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>
#include <unordered_map>

namespace {

// One QObject hosts every timer, so no timer object is deleted inside its own
// expiry. Qt reuses the id of a fired timer, so each start also gets a serial
// of its own: the handle of a fired timer cannot cancel a later one.
class TimerHost final : public QObject {
 public:
  struct Started {
    int id = 0;
    std::uint64_t serial = 0;
  };

  Started start(std::chrono::milliseconds delay, std::function<void()> onExpiry) {
    const auto id = startTimer(delay, Qt::PreciseTimer);
    // startTimer gives 0 when it fails. The empty result has serial 0, which no entry ever gets,
    // so cancelling it does nothing.
    if (id == 0) return {};
    const auto serial = ++nextSerial_;
    functions_.insert_or_assign(id, Entry{serial, std::move(onExpiry)});
    return {id, serial};
  }

  void cancel(Started started) {
    const auto found = functions_.find(started.id);
    // If id 5 fired with serial 1 and was given again with serial 2, the old handle finds serial 2
    // here and leaves the new timer alone.
    if (found == functions_.end() || found->second.serial != started.serial) return;
    functions_.erase(found);
    // After the application object is gone there is no event loop to tell.
    if (QCoreApplication::instance() != nullptr) killTimer(started.id);
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    const auto id = event->timerId();
    const auto found = functions_.find(id);
    if (found == functions_.end()) return;
    // Qt timers repeat, so this makes it fire once. It comes before the function, which might run
    // an event loop of its own.
    killTimer(id);
    // Moved out first, since the function may start timers and so change the table while it runs.
    auto function = std::move(found->second.function);
    functions_.erase(found);
    function();
  }

 private:
  struct Entry {
    std::uint64_t serial;
    std::function<void()> function;
  };
  std::unordered_map<int, Entry> functions_;
  std::uint64_t nextSerial_ = 0;
};

class EventLoopHandle final : public PendingTimer {
 public:
  EventLoopHandle(TimerHost& host, TimerHost::Started started) : host_(host), started_(started) {}
  ~EventLoopHandle() override { host_.cancel(started_); }

 private:
  // Held by reference, so the host must outlive its handles.
  TimerHost& host_;
  TimerHost::Started started_;
};

class EventLoopTimers final : public OneShotTimers {
 public:
  std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> onExpiry) override {
    return std::make_unique<EventLoopHandle>(host_, host_.start(delay, std::move(onExpiry)));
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
    // The weak pointer expires with the owner, so a handle that outlives it does not touch the
    // destroyed object.
    if (!alive_.expired()) owner_.cancel(key_);
  }

 private:
  ManualTimers& owner_;
  Key key_;
  std::weak_ptr<bool> alive_;
};

ManualTimers::~ManualTimers() = default;

std::unique_ptr<PendingTimer> ManualTimers::start(std::chrono::milliseconds delay, std::function<void()> onExpiry) {
  // A negative delay counts as zero. The serial keeps timers due at the same moment apart.
  const Key key{now_ + std::max(delay, std::chrono::milliseconds(0)), nextSerial_++};
  timers_.emplace(key, std::move(onExpiry));
  return std::make_unique<Handle>(*this, key);
}

void ManualTimers::advance(std::chrono::milliseconds by) {
  const auto until = now_ + by;
  while (!timers_.empty() && timers_.begin()->first.due <= until) {
    auto first = timers_.begin();
    // The clock stands at the due time while the function runs, so new delays count from there. In
    // advance(100) from 0, a timer due at 30 that starts one of 50 has it run at 80 in the same
    // call; one of 100 is due at 130 and waits.
    now_ = first->first.due;
    auto function = std::move(first->second);
    timers_.erase(first);
    function();
  }
  now_ = until;
}
