#pragma once

#include <string>
#include <string_view>

namespace lumvik {

// One argument quoted by the usual Windows command-line rules, so that the started program's
// parser hands it back unchanged (also when it is empty or holds blanks, quotes or backslashes).
[[nodiscard]] std::string quoteWindowsArgument(std::string_view argument);

}  // namespace lumvik
