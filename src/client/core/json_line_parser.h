#pragma once

// Parses one kernel line into the client's ordered JSON value: jsonio::parse
// with a nesting limit, so that later recursive walks of the value stay within
// the stack.

#include <cstddef>
#include <string_view>

#include "base/json_parse.h"

inline constexpr std::size_t kMaxJsonLineDepth = 512;

// Throws JsonReadError for invalid JSON or nesting beyond `maxDepth`.
[[nodiscard]] Json parseJsonLine(std::string_view text, std::size_t maxDepth = kMaxJsonLineDepth);
