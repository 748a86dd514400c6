#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collection_ext.h"

// A history list that keeps only its newest items (oldest first). `copyWith`
// gives a new identity over the same items, so a state cell holding the list sees
// a change without the items being copied; plain C++ copies keep the identity.
// Equality is identity.
template <class T>
class FixedList {
 public:
  // `maxLength` 0 keeps everything. The initial items are trimmed at once.
  explicit FixedList(std::size_t maxLength, std::vector<T> list = {})
      : maxLength_(maxLength), items_(std::make_shared<std::vector<T>>(std::move(list))), identity_(nextIdentity()) {
    ListExt::truncate(*items_, maxLength_);
  }

  void add(T item) {
    items_->push_back(std::move(item));
    ListExt::truncate(*items_, maxLength_);
  }

  // 0 is the oldest kept item.
  [[nodiscard]] const T& operator[](std::size_t index) const { return items_->at(index); }

  // A copy of the items, oldest first.
  [[nodiscard]] std::vector<T> list() const { return *items_; }

  [[nodiscard]] FixedList copyWith() const {
    FixedList copy = *this;
    copy.identity_ = nextIdentity();
    return copy;
  }

  void clear() { items_->clear(); }

  [[nodiscard]] std::size_t size() const { return items_->size(); }
  [[nodiscard]] bool empty() const { return items_->empty(); }
  [[nodiscard]] std::size_t maxLength() const { return maxLength_; }

  bool operator==(const FixedList& other) const { return identity_ == other.identity_; }

 private:
  static std::uint64_t nextIdentity() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }

  std::size_t maxLength_;
  std::shared_ptr<std::vector<T>> items_;
  std::uint64_t identity_;
};
