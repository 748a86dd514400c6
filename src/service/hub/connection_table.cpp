/*
 * Tracks admitted connections under one mutex and picks which to close when room runs out. Entries
 * are held by id, and those waiting also stand in a map ordered by a rising count, so its first
 * element has waited longest. A victim stays in the table, marked closing, until its ticket is
 * destroyed.
 */
#include "hub/connection_table.h"

namespace lumvik {

std::unique_ptr<ConnectionTable::Ticket> ConnectionTable::admit(std::function<void()> close) {
  std::function<void()> closeOldest;
  uint64_t id = 0;
  {
    std::unique_lock lock(mutex_);
    if (!closed_.wait_for(lock, kClosingWait, [this] { return closing_ < kClosingSlack; })) return nullptr;
    if (entries_.size() - closing_ >= capacity_) {
      if (waiting_.empty()) return nullptr;
      const auto oldest = waiting_.begin();
      Entry& victim = entries_.at(oldest->second);
      victim.closing = true;
      victim.waitingSince.reset();
      closeOldest = std::move(victim.close);
      waiting_.erase(oldest);
      ++closing_;
    }
    id = nextId_++;
    const uint64_t since = clock_++;
    entries_.emplace(id, Entry{std::move(close), since, false});
    waiting_.emplace(since, id);
  }
  // Runs after the lock is released, so a close that leads to remove() can take the mutex.
  if (closeOldest) closeOldest();
  return std::make_unique<Ticket>(shared_from_this(), id);
}

size_t ConnectionTable::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size() - closing_;
}

void ConnectionTable::setWaiting(uint64_t id, bool waiting) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(id);
  // A victim must not rejoin the waiting list: its close function has already been moved out.
  if (found == entries_.end() || found->second.closing) return;
  Entry& entry = found->second;
  if (entry.waitingSince) waiting_.erase(*entry.waitingSince);
  entry.waitingSince.reset();
  if (waiting) {
    entry.waitingSince = clock_++;
    waiting_.emplace(*entry.waitingSince, id);
  }
}

void ConnectionTable::remove(uint64_t id) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (found->second.waitingSince) waiting_.erase(*found->second.waitingSince);
  const bool wasClosing = found->second.closing;
  entries_.erase(found);
  if (wasClosing) {
    --closing_;
    closed_.notify_all();
  }
}

}  // namespace lumvik
