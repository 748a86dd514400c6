#pragma once

#include <string>
#include <string_view>

namespace lumvik {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

// The bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string toUtf8Lossy(std::string_view bytes);

}  // namespace lumvik
