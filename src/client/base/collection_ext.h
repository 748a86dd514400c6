#pragma once

// Helpers on lists, sequences, maps and sets.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace ListExt {

// Removes the oldest items (from the front) so that at most `maxLength` remain;
// 0 means no limit.
template <class List>
void truncate(List& list, std::size_t maxLength) {
  if (maxLength == 0 || static_cast<std::size_t>(list.size()) <= maxLength) return;
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - maxLength));
}

template <class List, class T>
[[nodiscard]] auto safeLast(const List& list, const T& fallback) -> typename List::value_type {
  if (list.empty()) return fallback;
  return list.back();
}

// Consecutive runs of `size` items (100 by default), the last one shorter.
template <class List>
[[nodiscard]] std::vector<std::vector<typename List::value_type>> batch(const List& list, std::size_t size = 100) {
  std::vector<std::vector<typename List::value_type>> batches;
  if (size == 0) return batches;
  for (std::size_t start = 0; start < static_cast<std::size_t>(list.size()); start += size) {
    const auto end = std::min<std::size_t>(start + size, list.size());
    batches.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(start), list.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return batches;
}

// Moves the item at `oldIndex` to where a reorderable list reports `newIndex`:
// counted before the item is taken out, so moving the first of three items to
// the end is (0, 3). Indices out of range change nothing.
template <class List>
void reorder(List& list, int oldIndex, int newIndex) {
  const int size = static_cast<int>(list.size());
  if (oldIndex < 0 || oldIndex >= size || newIndex < 0 || newIndex > size) return;
  if (oldIndex < newIndex) --newIndex;
  auto item = std::move(list[static_cast<std::size_t>(oldIndex)]);
  list.erase(list.begin() + oldIndex);
  list.insert(list.begin() + newIndex, std::move(item));
}

}  // namespace ListExt

namespace IterableExt {

// The items with `separator` between each two neighbours.
template <class List, class T>
[[nodiscard]] std::vector<typename List::value_type> separated(const List& list, const T& separator) {
  std::vector<typename List::value_type> result;
  bool first = true;
  for (const auto& item : list) {
    if (!first) result.push_back(separator);
    result.push_back(item);
    first = false;
  }
  return result;
}

// Runs of up to `size` consecutive items; nothing for an empty input.
template <class List>
[[nodiscard]] std::vector<std::vector<typename List::value_type>> chunks(const List& list, std::size_t size) {
  return ListExt::batch(list, size);
}

// The first `length` items; where the input is shorter, filler(index) for each
// missing index.
template <class List, class Filler>
[[nodiscard]] std::vector<typename List::value_type> fill(const List& list, std::size_t length, Filler&& filler) {
  std::vector<typename List::value_type> result;
  result.reserve(length);
  for (const auto& item : list) {
    if (result.size() == length) break;
    result.push_back(item);
  }
  for (auto index = result.size(); index < length; ++index) result.push_back(filler(index));
  return result;
}

}  // namespace IterableExt

namespace MapExt {

// The value under `key`, computed and stored first when it is absent.
template <class Map, class Key, class Compute>
auto& updateCacheValue(Map& map, const Key& key, Compute&& compute) {
  auto found = map.find(key);
  if (found == map.end()) found = map.emplace(key, compute()).first;
  return found->second;
}

// A copy of the map with `key` set to `value`, or removed when there is none.
template <class Map, class Key>
[[nodiscard]] Map copyWitUpdate(const Map& map, const Key& key, const std::optional<typename Map::mapped_type>& value) {
  auto copy = map;
  if (value) copy.insert_or_assign(key, *value);
  else copy.erase(key);
  return copy;
}

}  // namespace MapExt

namespace SetExt {

// Removes the value when present, else adds it.
template <class Set, class T>
void addOrRemove(Set& set, const T& value) {
  bool removed = false;
  if constexpr (requires { set.remove(value); }) removed = set.remove(value);
  else removed = set.erase(value) != 0;
  if (!removed) set.insert(value);
}

}  // namespace SetExt

namespace DoubleListExt {

// On an ascending list: the index i with list[i] <= x < list[i + 1]; the last
// index when x is at least the last value; -1 for an empty list or x below the
// first value.
template <class List>
[[nodiscard]] int findInterval(const List& list, double x) {
  if (list.empty() || x < list.front()) return -1;
  const auto above = std::upper_bound(list.begin(), list.end(), x);
  return static_cast<int>(above - list.begin()) - 1;
}

}  // namespace DoubleListExt
