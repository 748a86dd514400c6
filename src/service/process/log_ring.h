#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lumvik {

// The newest `kLogCapacity` messages of the started programs' error output and of failed starts.
// Every entry is one message followed by a line feed; entries leave only by being displaced.
class LogRing {
 public:
  static constexpr size_t kLogCapacity = 100;

  void logMessage(std::string message);

  // The entries, oldest first, each separated from the next by one line feed.
  [[nodiscard]] std::string joined() const;
  [[nodiscard]] std::vector<std::string> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> entries_;
};

}  // namespace lumvik
