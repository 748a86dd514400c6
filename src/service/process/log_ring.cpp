/*
 * Keeps a bounded list of messages that several threads may add to and read under one mutex.
 */
#include "process/log_ring.h"

namespace lumvik {

void LogRing::logMessage(std::string message) {
  message += '\n';
  const std::lock_guard lock(mutex_);
  // Dropping the oldest entry first keeps the size within the capacity.
  if (entries_.size() >= kLogCapacity) entries_.pop_front();
  entries_.push_back(std::move(message));
}

std::string LogRing::joined() const {
  const std::lock_guard lock(mutex_);
  std::string text;
  // Entries already end in a line feed, so "a" and "b" give "a\n\nb\n".
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) text += '\n';
    text += entries_[i];
  }
  return text;
}

std::vector<std::string> LogRing::snapshot() const {
  const std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

}  // namespace lumvik
