#pragma once

#include <optional>
#include <string>

namespace lumvik::manager {

// Line-oriented reading and writing on a stream socket or pipe.
class LineChannel {
 public:
  explicit LineChannel(int fd) : fd_(fd) {}

  // Reads what is available (one read); false at the end of the stream or on an error.
  bool fill();
  // The next complete line without its line feed, if one has arrived.
  std::optional<std::string> takeLine();
  // Blocks until a whole line arrived or `timeoutMs` passed; nothing on time-out or end.
  std::optional<std::string> readLine(int timeoutMs);

  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
  std::string buffer_;
};

bool writeAll(int fd, const std::string& data);

}  // namespace lumvik::manager
