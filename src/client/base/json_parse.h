#pragma once

// The reader behind jsonio::parse, and an object builder for records with
// large members. The ordered object inserts each key after a search of the keys
// before it, and copies its members whole whenever its storage grows (their keys
// are const, so they cannot be moved); both cost most on large documents.

#include <cstddef>
#include <string_view>

#include "base/json_io.h"

namespace jsonio {

// jsonio::parse refusing nesting deeper than `maxDepth`. The result equals
// `Json::parse(text)` (keys in document order; a repeated key keeps its first
// position and its last value) and takes linear time and no copies for objects
// of any size.
Json parse(std::string_view text, std::size_t maxDepth);

// An object built from members with distinct keys, in the order added. Unlike
// the initializer-list form it neither searches the keys added before nor copies
// them whole when its storage grows.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::size_t size) { members().reserve(size); }
  ObjectWriter& add(std::string_view key, Json value) {
    members().emplace_back(std::string(key), std::move(value));
    return *this;
  }
  [[nodiscard]] Json take() { return Json(std::move(object_)); }

 private:
  Json::object_t::Container& members() { return object_; }
  Json::object_t object_;
};

}  // namespace jsonio
