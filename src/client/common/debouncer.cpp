#include "common/debouncer.h"

Debouncer::Debouncer(OneShotTimers& timers) : timers_(&timers) {}

Debouncer& debouncer() {
  static Debouncer instance(eventLoopTimers());
  return instance;
}

void Debouncer::call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration) {
  auto& entry = entries_[tag];
  entry.reset();
  entry = timers_->start(duration, [this, tag, function = std::move(function)] {
    // Keep the function alive past the entry that owns this closure.
    const auto run = function;
    entries_.erase(tag);
    run();
  });
}

void Debouncer::cancel(FunctionTag tag) {
  const auto found = entries_.find(tag);
  if (found != entries_.end()) found->second.reset();
}

bool Debouncer::isPending(FunctionTag tag) const {
  const auto found = entries_.find(tag);
  return found != entries_.end() && found->second != nullptr;
}
