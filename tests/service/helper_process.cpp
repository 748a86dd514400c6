/*
 * Starts a helper program with posix_spawn, waits until it is usable, and later stops and reaps
 * it. The constructor repeats launch, which picks the port, builds the environment, spawns the
 * child and talks to it over a Unix socket pair. Lines leave through sendLine and arrive through
 * readLine, which keeps unread bytes for the next call. The exited_ flag links waitExit, kill and
 * the destructor: a reaped process must not be signalled or waited for again.
 */
#include "helper_process.h"

#include <sys/resource.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumvik::test {

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;
constexpr int kLaunchAttempts = 3;
constexpr int kChannelFd = 3;

// Makes one connection attempt over loopback. The caller owns the returned descriptor; a refused
// connection gives -1.
int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool waitForPort(uint16_t port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = connectTo(port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

HelperProcess::HelperProcess(Options options) {
  for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
    if (launch(options)) return;
    // Another process took the port between its choice and the helper's bind: try another.
    kill();
    // A port fixed by the caller would be the same on the next attempt, so there is no retry.
    if (options.port) break;
  }
  throw std::runtime_error("the helper did not start: " + standardError());
}

bool HelperProcess::launch(const Options& options) {
  port_ = options.port.value_or(freePort());
  // An earlier attempt's kill leaves this flag set; without the reset, waitExit would report the
  // new child as ended at once.
  exited_ = false;
  // Bytes left from a failed attempt would otherwise be read as the new child's status line.
  channelBuffer_.clear();
  char pattern[] = "/tmp/lumvik-helper-stderr-XXXXXX";
  const int stderrFd = ::mkstemp(pattern);
  ::close(stderrFd);
  stderrPath_ = pattern;

  int pair[2] = {-1, -1};
  if (options.withChannel && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Inherited LUMVIK_ variables are dropped, so the helper sees just those set below and the
    // test's own extras.
    if (std::strncmp(*entry, "LUMVIK_", 7) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("LUMVIK_HELPER_TEST_PORT=" + std::to_string(port_));
  if (options.withChannel) environment.push_back("LUMVIK_SCM_FD=" + std::to_string(kChannelFd));
  for (const auto& extra : options.environment) environment.push_back(extra);
  std::vector<char*> envp;
  // These pointers lead into the strings of the vector above, which must not grow or change until
  // the spawn is done.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // There is no O_CREAT here because mkstemp has already made the file.
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath_.c_str(), O_WRONLY | O_TRUNC, 0);
  // The copy made by dup2 stays open across exec, while the original is close-on-exec. This must
  // come before the closefrom action, which closes every descriptor from 4 up and so may close
  // pair[1].
  if (options.withChannel) posix_spawn_file_actions_adddup2(&actions, pair[1], kChannelFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kChannelFd + 1);
  std::string binary = options.binary;
  char* const argv[] = {binary.data(), nullptr};
  const int failure = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the child's end closed, the end of the helper shows up as end of
  // file in readLine instead of a wait until the timeout.
  if (options.withChannel) ::close(pair[1]);
  if (failure != 0) throw std::runtime_error("cannot start " + binary);
  channel_ = pair[0];
  // The limit is applied to the running child, but before the START line is sent. Soft and hard
  // limits get the same value, so a limit of 512 leaves no room between them to raise the soft
  // one.
  if (options.fileLimit) {
    const rlimit limit{static_cast<rlim_t>(*options.fileLimit), static_cast<rlim_t>(*options.fileLimit)};
    if (::prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr) != 0) throw std::runtime_error("prlimit failed");
  }

  if (options.withChannel && options.start) {
    sendLine("START lumvikHelperService");
    const auto status = readLine(kStartTimeoutMs);
    if (!status) return false;
    firstStatus_ = *status;
  }
  if (!options.waitForPing) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // The exit check comes between short port waits of 50 ms, so a helper that dies early fails
    // the launch without using up the full 20 seconds.
    if (waitExit(0)) return false;
    if (waitForPort(port_, 50)) return true;
  }
  return false;
}

HelperProcess::~HelperProcess() {
  // A zero timeout still polls waitpid once. If the child is already gone, this reaps it and sets
  // exited_, so the polite stop below is skipped.
  const bool endedEarly = pid_ > 0 && !exited_ && waitExit(0).has_value();
  if (endedEarly) std::fprintf(stderr, "The helper ended early; its error output:\n%s\n", standardError().c_str());
  if (pid_ > 0 && !exited_ && channel_ >= 0) {
    sendLine("CONTROL 1");
    // The helper gets 10 seconds to act on the stop line; after that, kill ends it by force.
    if (waitExit(kStopTimeoutMs)) {
      ::close(channel_);
      ::unlink(stderrPath_.c_str());
      return;
    }
  }
  kill();
  ::unlink(stderrPath_.c_str());
}

void HelperProcess::kill() {
  // Once a child is reaped its pid may belong to another process, so the signal is sent just while
  // exited_ is false.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    exited_ = true;
  }
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
}

void HelperProcess::sendLine(const std::string& line) {
  const std::string data = line + "\n";
  // MSG_NOSIGNAL turns a write to a closed channel into an error; a SIGPIPE would by default end
  // the whole test process.
  [[maybe_unused]] const auto sent = ::send(channel_, data.data(), data.size(), MSG_NOSIGNAL);
}

std::optional<std::string> HelperProcess::readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The buffer is searched before the clock is checked, so a line that has already arrived is
    // returned even with a timeout of 0. With "A\nB" buffered, the call returns "A" and keeps "B".
    const size_t feed = channelBuffer_.find('\n');
    if (feed != std::string::npos) {
      std::string line = channelBuffer_.substr(0, feed);
      channelBuffer_.erase(0, feed + 1);
      return line;
    }
    // The remaining time is worked out anew on each turn, so a line arriving in small pieces
    // cannot stretch the total wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd entry{channel_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left)) <= 0) return std::nullopt;
    char chunk[512];
    const ssize_t n = ::recv(channel_, chunk, sizeof chunk, 0);
    if (n <= 0) return std::nullopt;
    channelBuffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<int> HelperProcess::waitExit(int timeoutMs) {
  if (exited_) return exitStatus_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      // The status is kept because waitpid can report it just once; later calls return this copy.
      exitStatus_ = status;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string HelperProcess::standardError() const {
  std::ifstream in(stderrPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace lumvik::test
