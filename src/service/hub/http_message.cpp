/*
 * Looks up request headers by name, folding letter case byte by byte.
 */
#include "hub/http_message.h"

#include <cctype>

namespace lumvik {

bool headerNameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast keeps bytes above 0x7F from reaching tolower as negative values, which it does not
    // accept.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (headerNameEquals(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace lumvik
