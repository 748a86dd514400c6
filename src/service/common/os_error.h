#pragma once

#include <string>
#include <string_view>

namespace lumvik {

// The calling thread's last system error code (errno or GetLastError).
[[nodiscard]] int lastOsError();

// "<system message> (os error <code>)", the form every reported system failure takes.
[[nodiscard]] std::string osErrorText(int code);

// Writes the message to the standard error stream and ends the process at once:
// nothing unwinds and no clean-up runs.
[[noreturn]] void failFast(std::string_view message);

}  // namespace lumvik

namespace lumvik {

// Ends the process at once with `code`, from any thread, without running clean-up.
[[noreturn]] void exitProcessNow(int code);

}  // namespace lumvik
