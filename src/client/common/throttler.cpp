#include "common/throttler.h"

Throttler::Throttler(OneShotTimers& timers) : timers_(&timers) {}

Throttler& throttler() {
  static Throttler instance(eventLoopTimers());
  return instance;
}

bool Throttler::call(FunctionTag tag, std::function<void()> function, ThrottleOptions options) {
  if (isBlocked(tag)) return true;
  const auto window = ++nextWindow_;
  auto& entry = entries_[tag];
  entry.window = window;
  if (options.fire) {
    // Blocked before the function runs, so a call from inside it is refused.
    entry.timer = timers_->start(options.duration, [this, tag, window] { endWindow(tag, window); });
    function();
  } else {
    entry.timer = timers_->start(options.duration, [this, tag, window, function = std::move(function)] {
      // The tag stays blocked while the function runs.
      const auto run = function;
      run();
      endWindow(tag, window);
    });
  }
  return false;
}

void Throttler::endWindow(FunctionTag tag, std::uint64_t window) {
  // The function may have cancelled this window and opened a new one.
  const auto found = entries_.find(tag);
  if (found != entries_.end() && found->second.window == window) entries_.erase(found);
}

void Throttler::cancel(FunctionTag tag) {
  const auto found = entries_.find(tag);
  if (found != entries_.end()) found->second.timer.reset();
}

bool Throttler::isBlocked(FunctionTag tag) const {
  const auto found = entries_.find(tag);
  return found != entries_.end() && found->second.timer != nullptr;
}
