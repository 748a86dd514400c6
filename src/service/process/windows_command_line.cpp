#include "process/windows_command_line.h"

namespace lumvik {

std::string quoteWindowsArgument(std::string_view argument) {
  const bool needsQuotes =
      argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
  if (!needsQuotes) return std::string(argument);

  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled, and the quote itself is escaped.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote are doubled so that it stays a closing quote.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace lumvik
