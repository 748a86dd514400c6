/*
 * Plays the service manager's part over an inherited socket that carries lines of text. The
 * dispatcher takes the channel, then reads START and CONTROL lines until it closes. START runs the
 * service's main function on its own thread, which registers a handler and reports status; CONTROL
 * calls that handler on the dispatcher's thread and sends back its answer. Both threads write to
 * the one channel.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "windows/service_control.h"
#include "windows/standin_channel.h"

namespace lumvik::scm {

namespace {

int gChannel = -1;
std::string gServiceName;
// Held for a whole line, so a status and an answer sent from different threads cannot mix.
std::mutex gWriteMutex;
// Atomic because the service thread stores it while the dispatcher's thread may be loading it.
std::atomic<ControlHandler> gHandler{nullptr};

bool writeLine(const std::string& line) {
  const std::lock_guard lock(gWriteMutex);
  size_t sent = 0;
  while (sent < line.size()) {
    // A send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(gChannel, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The inherited channel, or -1 when this process was not started by the stand-in manager.
int takeChannel() {
  const char* value = std::getenv(standin::kChannelVariable);
  if (value == nullptr) return -1;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  ::unsetenv(standin::kChannelVariable);  // started programs must not see it
  struct stat info {};
  // The whole value must be a number naming an open socket; 0 to 2 are the standard streams and
  // are refused.
  if (end == value || *end != '\0' || fd < 3 || fd > 65535 || ::fstat(static_cast<int>(fd), &info) != 0 ||
      !S_ISSOCK(info.st_mode)) {
    return -1;
  }
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

// One receive may bring several lines or part of one, so the rest stays in `buffer_` for the next
// call. A line left unfinished when the channel closes is dropped.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  std::optional<std::string> next() {
    for (;;) {
      const size_t feed = buffer_.find('\n');
      if (feed != std::string::npos) {
        std::string line = buffer_.substr(0, feed);
        buffer_.erase(0, feed + 1);
        return line;
      }
      char chunk[512];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// Empty fields are kept, and the result has at least one element, so the caller may use front().
std::vector<std::string> splitTabs(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = text.find('\t', start);
    parts.push_back(text.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

}  // namespace

std::optional<DispatchFailure> runDispatcher(const std::string& serviceName, ServiceMain serviceMain) {
  gChannel = takeChannel();
  if (gChannel < 0) {
    return DispatchFailure{standin::kErrorServiceControllerConnect,
                           std::string(standin::kServiceControllerConnectText) + " (os error " +
                               std::to_string(standin::kErrorServiceControllerConnect) + ")"};
  }
  gServiceName = serviceName;
  LineReader reader(gChannel);
  bool started = false;
  while (const auto line = reader.next()) {
    // The service name comes first, then the start arguments, separated by tabs. A START for
    // another name is skipped without using up the single start.
    if (line->starts_with("START ") && !started) {
      auto parts = splitTabs(line->substr(6));
      if (parts.front() != serviceName) continue;
      started = true;
      std::thread(serviceMain, std::move(parts)).detach();
    } else if (line->starts_with("CONTROL ")) {
      const auto code = static_cast<uint32_t>(std::strtoul(line->c_str() + 8, nullptr, 10));
      const ControlHandler handler = gHandler.load();
      // Before a handler is registered, the control is answered with an error code. Once
      // handleControl is registered, "CONTROL 4" gives "ANSWER 4 0".
      const uint32_t answer =
          handler != nullptr ? handler(code) : static_cast<uint32_t>(standin::kErrorServiceCannotAcceptControl);
      writeLine("ANSWER " + std::to_string(code) + " " + std::to_string(answer) + "\n");
    }
  }
  // The manager closed the channel: the dispatcher returns as it does when the service stops.
  return std::nullopt;
}

// The field order is part of the line format; a default status gives "STATUS 16 4 1 0 0 0 0".
bool StatusReporter::report(const ServiceStatus& status) const {
  std::ostringstream line;
  line << "STATUS " << status.serviceType << ' ' << status.currentState << ' '
       << status.controlsAccepted << ' ' << status.win32ExitCode << ' '
       << status.serviceSpecificExitCode << ' ' << status.checkPoint << ' ' << status.waitHint << '\n';
  return writeLine(line.str());
}

std::optional<StatusReporter> registerControlHandler(const std::string& serviceName,
                                                     ControlHandler handler) {
  // Works only after runDispatcher has set the channel and name, which it does before starting the
  // service thread.
  if (gChannel < 0 || serviceName != gServiceName) return std::nullopt;
  gHandler.store(handler);
  // No handle is needed, since reports go through the shared channel.
  return StatusReporter(nullptr);
}

}  // namespace lumvik::scm
