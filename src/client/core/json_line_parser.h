#pragma once

// Parses one kernel line into the client's ordered JSON value.
//
// The result equals `Json::parse(text)` (keys in document order; a repeated key
// keeps its first position and its last value), but objects are built by
// appending and checked for repeated keys once at their end, so a reply with
// thousands of keys (the proxies snapshot) parses in linear time instead of the
// ordered map's quadratic inserts. Nesting deeper than `maxDepth` is refused so
// that later recursive walks of the value stay within the stack.

#include <cstddef>
#include <string_view>

#include "base/json_io.h"

inline constexpr std::size_t kMaxJsonLineDepth = 512;

// Throws JsonReadError for invalid JSON or nesting beyond `maxDepth`.
[[nodiscard]] Json parseJsonLine(std::string_view text, std::size_t maxDepth = kMaxJsonLineDepth);
