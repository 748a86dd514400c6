#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace lumvik {

// The open connections, at most `capacity` of them. A connection either waits for its client
// (between requests or while a request arrives) or is busy (a handler runs for it). When a new
// connection would pass the cap, the connection that has waited longest is closed; when every
// connection is busy, the new one is refused. While `kClosingSlack` connections closed for room
// still hold their sockets, a new connection waits (up to `kClosingWait`) for them to let go.
class ConnectionTable : public std::enable_shared_from_this<ConnectionTable> {
 public:
  // One admitted connection; it leaves the table when the ticket is destroyed.
  class Ticket {
   public:
    Ticket(std::shared_ptr<ConnectionTable> table, uint64_t id) : table_(std::move(table)), id_(id) {}
    ~Ticket() { table_->remove(id_); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    // A handler runs for the connection: it is not closed for room.
    void busy() { table_->setWaiting(id_, false); }
    // The connection waits for its client from now on (its place among the waiting is new).
    void waiting() { table_->setWaiting(id_, true); }

   private:
    std::shared_ptr<ConnectionTable> table_;
    uint64_t id_;
  };

  static constexpr size_t kClosingSlack = 32;
  static constexpr std::chrono::seconds kClosingWait{1};

  explicit ConnectionTable(size_t capacity) : capacity_(capacity) {}

  // Admits a new connection, which starts out waiting. `close` closes it when its room is
  // needed; it is called at most once, from any thread, and must not block. Nothing when the
  // table is full of busy connections.
  [[nodiscard]] std::unique_ptr<Ticket> admit(std::function<void()> close);

  // Connections admitted and not closed for room.
  [[nodiscard]] size_t size() const;

 private:
  struct Entry {
    std::function<void()> close;
    std::optional<uint64_t> waitingSince;  // place in `waiting_`
    bool closing = false;
  };

  void setWaiting(uint64_t id, bool waiting);
  void remove(uint64_t id);

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable closed_;
  std::unordered_map<uint64_t, Entry> entries_;
  std::map<uint64_t, uint64_t> waiting_;  // waiting since (an increasing count) -> id
  size_t closing_ = 0;
  uint64_t nextId_ = 0;
  uint64_t clock_ = 0;
};

}  // namespace lumvik
