#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "process/child_slot.h"

namespace lumvik {

// Reads the body of POST /start: exactly one JSON value, either an object with the string
// members "path" and "arg" (others skipped) or an array of two strings, path first. On failure,
// the reader's message, ending in " at line L column C" (bytes counted from column 1; column 0
// means before the line's first byte).
[[nodiscard]] std::variant<StartParams, std::string> readStartParams(std::string_view body);

}  // namespace lumvik
