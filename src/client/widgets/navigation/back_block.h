#pragma once

// The application's back block: while any holder keeps it, a back request that
// reaches the root (no route left to pop) neither exits nor minimises. A
// counter, so two blocks shown at once hold until both are gone.
class NavigationBackBlock {
 public:
  void block() { ++count_; }
  // Never goes below zero.
  void unblock() {
    if (count_ > 0) --count_;
  }
  [[nodiscard]] bool isBlocked() const { return count_ > 0; }
  [[nodiscard]] int count() const { return count_; }

 private:
  int count_ = 0;
};

NavigationBackBlock& backBlock();
