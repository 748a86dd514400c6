/*
 * Delays a function until its tag and key have been quiet for the given time. Each pair of tag and
 * key has one entry holding a timer handle, and dropping that handle cancels the run, so a new
 * call replaces the waiting one.
 */
#include "common/debouncer.h"

Debouncer::Debouncer(OneShotTimers& timers) : timers_(&timers) {}

Debouncer& debouncer() {
  static Debouncer instance(eventLoopTimers());
  return instance;
}

void Debouncer::call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration) {
  call(tag, QString(), std::move(function), duration);
}

void Debouncer::call(FunctionTag tag, const QString& key, std::function<void()> function,
                     std::chrono::milliseconds duration) {
  auto id = std::make_pair(tag, key);
  auto& entry = entries_[id];
  entry.reset();
  entry = timers_->start(duration, [this, id, function = std::move(function)] {
    // Keep the function alive past the entry that owns this closure.
    const auto run = function;
    // Erased before the run, so the function may debounce the same tag and key again without
    // losing the new entry.
    entries_.erase(id);
    run();
  });
}

void Debouncer::cancel(FunctionTag tag) {
  // The empty key sorts before all others, so the walk starts at the tag's first entry and stops
  // at the next tag.
  for (auto it = entries_.lower_bound({tag, QString()}); it != entries_.end() && it->first.first == tag; ++it)
    it->second.reset();
}

bool Debouncer::isPending(FunctionTag tag) const {
  for (auto it = entries_.lower_bound({tag, QString()}); it != entries_.end() && it->first.first == tag; ++it)
    if (it->second) return true;
  return false;
}

bool Debouncer::isPending(FunctionTag tag, const QString& key) const {
  const auto found = entries_.find({tag, key});
  return found != entries_.end() && found->second != nullptr;
}
