#pragma once

// UTF-8 and UTF-16 conversions for the Windows system calls.

#include <string>
#include <string_view>

namespace lumvik {

[[nodiscard]] std::wstring widen(std::string_view text);
[[nodiscard]] std::string narrow(std::wstring_view text);

}  // namespace lumvik
