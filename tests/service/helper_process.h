#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumvik::test {

// A free loopback port, found by binding port 0.
[[nodiscard]] uint16_t freePort();

// Runs a helper program as the stand-in service manager would: with a control channel in
// LUMVIK_SCM_FD, its port in LUMVIK_HELPER_TEST_PORT and its standard error in a file.
class HelperProcess {
 public:
  struct Options {
    std::string binary;
    std::vector<std::string> environment;  // extra NAME=value entries
    bool withChannel = true;
    bool start = true;         // send the start and wait for the status report
    bool waitForPing = true;   // wait until the port answers
    std::optional<uint16_t> port;
    std::optional<uint64_t> fileLimit;  // the helper's limit of open files, set before its start
  };

  explicit HelperProcess(Options options);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  [[nodiscard]] uint16_t port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& firstStatus() const { return firstStatus_; }

  void sendLine(const std::string& line);
  [[nodiscard]] std::optional<std::string> readLine(int timeoutMs);
  // The raw wait status once the process ended within the time, else nothing.
  [[nodiscard]] std::optional<int> waitExit(int timeoutMs);
  [[nodiscard]] std::string standardError() const;

 private:
  bool launch(const Options& options);
  void kill();

  uint16_t port_ = 0;
  pid_t pid_ = -1;
  int channel_ = -1;
  std::string channelBuffer_;
  std::string stderrPath_;
  std::string firstStatus_;
  bool exited_ = false;
  int exitStatus_ = 0;
};

// Waits until a TCP connection to 127.0.0.1:`port` succeeds.
[[nodiscard]] bool waitForPort(uint16_t port, int timeoutMs);

}  // namespace lumvik::test
