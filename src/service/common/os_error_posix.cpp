#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/os_error.h"

namespace lumvik {

int lastOsError() { return errno; }

std::string osErrorText(int code) {
  char buffer[256] = {};
  // GNU strerror_r returns the message, which may or may not live in the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

void failFast(std::string_view message) {
  std::string line(message);
  line += '\n';
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

}  // namespace lumvik

namespace lumvik {

void exitProcessNow(int code) { ::_exit(code); }

}  // namespace lumvik
