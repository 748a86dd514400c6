#pragma once

// Holds the preference store's writer thread in the store's write hook until
// the test opens the gate, and counts the writes that reached it:
//
//   WriteGate gate;
//   store.setWriteHook([&gate] { gate.pass(); });
//   ... gate.awaitArrivals(1); ... gate.open();

#include <QThread>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

class WriteGate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // The hook: on the writer thread, before each write.
  void pass() {
    std::unique_lock lock(mutex_);
    threads_.push_back(QThread::currentThread());
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Blocks until `count` writes have reached the gate.
  void awaitArrivals(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, count] { return threads_.size() >= count; });
  }
  // The writes that have reached the gate so far.
  [[nodiscard]] std::size_t arrivals() {
    const std::lock_guard lock(mutex_);
    return threads_.size();
  }
  [[nodiscard]] std::vector<QThread*> threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::vector<QThread*> threads_;
};
