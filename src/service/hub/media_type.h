#pragma once

#include <string_view>

namespace lumvik {

// Whether a Content-Type value names JSON: it must be visible ASCII (blanks and tabs allowed),
// parse as a media type (type "/" subtype, an optional "+" suffix, optional ";" parameters with
// token or quoted values) and have type "application" and subtype "json" in any letter case.
[[nodiscard]] bool isJsonContentType(std::string_view value);

}  // namespace lumvik
