/*
 * Starts one service program and stays with it until its process ends. A single poll loop watches
 * the listening socket, the process, the service's channel and the connected commands. Status
 * lines from the service update one shared status, which answers queries; a control travels from a
 * command to the service, and the service's ANSWER line releases that command. At the end the
 * registry is updated first, then the socket file goes, then the remaining commands get a last
 * status.
 */
#include "supervisor.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <list>
#include <variant>
#include <sstream>

#include "line_channel.h"
#include "service_status.h"

namespace lumvik::manager {

namespace {

constexpr const char* kChannelVariable = "LUMVIK_SCM_FD";
constexpr uint32_t kControlStop = 1;
constexpr uint32_t kControlPause = 2;
constexpr uint32_t kControlContinue = 3;
constexpr uint32_t kControlInterrogate = 4;
constexpr uint32_t kControlShutdown = 5;
constexpr uint32_t kFirstUserControl = 128;
constexpr uint32_t kAcceptStop = 1;
constexpr uint32_t kAcceptPauseContinue = 2;
constexpr uint32_t kAcceptShutdown = 4;

// A client with waitingFor set is not polled; it gets its reply from an ANSWER line or, failing
// that, when the process ends.
struct Client {
  LineChannel channel;
  std::optional<uint32_t> waitingFor;  // a control relayed to the service
};

struct Started {
  pid_t pid;
  int channel;
};

// Starts the service program with the channel's other end; on failure the exec error code.
std::variant<Started, int> startServiceProgram(const std::string& binary, const std::string& logPath) {
  int channel[2];
  // Both ends are close-on-exec: a successful execv closes the child's end and the parent reads
  // nothing, while a failed one sends errno through it.
  int status[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return errno;
  if (::pipe2(status, O_CLOEXEC) != 0) return errno;
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string variable = std::string(kChannelVariable) + "=";

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(log >= 0 ? log : devNull, 2);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // F_DUPFD gives a copy without close-on-exec, so it must follow close_range, which marks every
    // descriptor from 3 up. This copy is the only one of them that lives on in the service.
    const int inherited = ::fcntl(channel[1], F_DUPFD, 3);
    // putenv keeps the pointer, not a copy, so this string must live until execv.
    const std::string assignment = variable + std::to_string(inherited);
    ::putenv(const_cast<char*>(assignment.c_str()));
    ::chdir("/");
    char* const argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execv(binary.c_str(), argv);
    const int failure = errno;
    [[maybe_unused]] const auto written = ::write(status[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(channel[1]);
  ::close(status[1]);
  if (devNull >= 0) ::close(devNull);
  if (log >= 0) ::close(log);
  if (pid < 0) return errno;
  int failure = 0;
  ssize_t n = 0;
  do {
    n = ::read(status[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  ::close(status[0]);
  // A whole int means that execv failed; the child is reaped here because nobody else will wait
  // for it.
  if (n == static_cast<ssize_t>(sizeof failure)) {
    ::waitpid(pid, nullptr, 0);
    ::close(channel[0]);
    return failure;
  }
  return Started{pid, channel[0]};
}

// With accepted at 5, stop and shutdown pass and pause does not. Codes from 128 up and interrogate
// need no bit; 0 and 6 to 127 are refused.
bool controlAccepted(uint32_t control, uint32_t accepted) {
  switch (control) {
    case kControlStop: return (accepted & kAcceptStop) != 0;
    case kControlPause:
    case kControlContinue: return (accepted & kAcceptPauseContinue) != 0;
    case kControlShutdown: return (accepted & kAcceptShutdown) != 0;
    case kControlInterrogate: return true;
    default: return control >= kFirstUserControl;
  }
}

}  // namespace

void superviseService(const ServiceRegistry& registry, const std::string& name,
                      const ServiceRecord& record, const std::vector<std::string>& arguments,
                      int listenFd, int readyFd) {
  // Only the first message goes out: readyFd becomes -1, so later status reports do not write to a
  // closed pipe.
  const auto finishReady = [&](const std::string& message) {
    if (readyFd < 0) return;
    writeAll(readyFd, message);
    ::close(readyFd);
    readyFd = -1;
  };

  auto started = startServiceProgram(record.binaryPath, registry.logPath(name).string());
  if (const int* failure = std::get_if<int>(&started)) {
    ::unlink(registry.socketPath(name).c_str());
    finishReady("ERROR " + std::to_string(*failure) + "\n");
    return;
  }
  const auto [pid, channelFd] = std::get<Started>(started);
  LineChannel channel(channelFd);
  ServiceStatus status;
  status.state = kStartPending;
  status.pid = pid;
  bool handlerRegistered = false;
  bool reportedStopped = false;

  std::string start = "START " + name;
  for (const auto& argument : arguments) start += "\t" + argument;
  writeAll(channelFd, start + "\n");

  // A pidfd turns readable when the process ends, so the exit wakes the same poll as the sockets
  // do.
  const int processFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // A list, because erasing one client leaves the iterators in polled to the others valid.
  std::list<Client> clients;
  bool channelOpen = true;
  bool processRunning = true;

  while (processRunning) {
    // Each client's poll entry goes with the client itself, not with its place in the list:
    // an answer below may remove a client before the entries are looked at.
    std::vector<pollfd> entries{{listenFd, POLLIN, 0}, {processFd, POLLIN, 0},
                                {channelOpen ? channelFd : -1, POLLIN, 0}};
    std::vector<std::list<Client>::iterator> polled;
    for (auto it = clients.begin(); it != clients.end(); ++it) {
      // A client waiting for the service's answer is not read until the answer came.
      if (it->waitingFor) continue;
      entries.push_back({it->channel.fd(), POLLIN, 0});
      polled.push_back(it);
    }
    if (::poll(entries.data(), entries.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }

    if (entries[2].revents != 0) {
      // After the end of the stream the next round polls -1 in this slot, which poll skips; the
      // closed socket would otherwise wake the loop without end.
      channelOpen = channel.fill();
      // One read may bring several lines, and poll does not report bytes that are already in the
      // buffer.
      while (const auto line = channel.takeLine()) {
        if (const auto reported = parseStatusLine(*line)) {
          handlerRegistered = true;
          // The service's line replaces the whole status, so the pid known from fork is carried
          // over.
          const long keepPid = status.pid;
          status = *reported;
          status.pid = keepPid;
          reportedStopped = status.state == kStopped;
          if (status.state == kRunning || status.state == kStopped) finishReady(statusLine(status));
        } else if (line->starts_with("ANSWER ")) {
          std::istringstream in(line->substr(7));
          uint32_t code = 0;
          uint32_t result = 0;
          in >> code >> result;
          // Only a waiting client is removed here, and waiting clients were not polled.
          for (auto it = clients.begin(); it != clients.end(); ++it) {
            // One ANSWER releases one client, the earliest connected for that code. "ANSWER 1 0"
            // sends it the current status, "ANSWER 1 1052" sends "ERROR 1052".
            if (it->waitingFor == code) {
              writeAll(it->channel.fd(), result == 0 ? statusLine(status) : "ERROR " + std::to_string(result) + "\n");
              ::close(it->channel.fd());
              clients.erase(it);
              break;
            }
          }
        }
      }
    }

    if (entries[0].revents != 0) {
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back(Client{LineChannel(fd), std::nullopt});
    }

    for (size_t k = 0; k < polled.size(); ++k) {
      if (entries[3 + k].revents == 0) continue;
      const auto it = polled[k];
      const bool open = it->channel.fill();
      const auto line = it->channel.takeLine();
      if (!line) {
        // An unfinished line waits for more; a closed connection is dropped. start and delete
        // connect and hang up like this just to see whether a supervisor listens.
        if (!open) {
          ::close(it->channel.fd());
          clients.erase(it);
        }
        continue;
      }
      std::string reply;
      if (*line == "QUERY") {
        reply = statusLine(status);
      } else if (line->starts_with("CONTROL ")) {
        const auto control = static_cast<uint32_t>(std::strtoul(line->c_str() + 8, nullptr, 10));
        if (!handlerRegistered) {
          reply = "ERROR " + std::to_string(kErrorServiceCannotAcceptControl) + "\n";
        } else if (!controlAccepted(control, status.accepted)) {
          reply = "ERROR " + std::to_string(kErrorInvalidServiceControl) + "\n";
        } else if (!channelOpen || !writeAll(channelFd, "CONTROL " + std::to_string(control) + "\n")) {
          reply = "ERROR " + std::to_string(kErrorServiceCannotAcceptControl) + "\n";
        } else {
          it->waitingFor = control;
          continue;
        }
      } else {
        reply = "ERROR " + std::to_string(kErrorInvalidParameter) + "\n";
      }
      writeAll(it->channel.fd(), reply);
      ::close(it->channel.fd());
      clients.erase(it);
    }

    if (entries[1].revents != 0) {
      int exitStatus = 0;
      while (::waitpid(pid, &exitStatus, 0) < 0 && errno == EINTR) {
      }
      processRunning = false;
    }
  }

  // The process has ended: a service that did not report its stop ended unexpectedly. The
  // registry is brought up to date before anyone waiting hears of the end.
  if (!reportedStopped) {
    status.win32ExitCode = kErrorProcessAborted;
    status.specificExitCode = 0;
  }
  status.state = kStopped;
  status.accepted = 0;
  status.pid = 0;
  registry.update(name, [&](std::optional<ServiceRecord> current) -> std::optional<ServiceRecord> {
    // A delete during the run only set the mark; the record is removed now. A missing record is
    // not created again.
    if (!current || current->markedForDeletion) return std::nullopt;
    current->lastExitCode = static_cast<int>(status.win32ExitCode);
    return current;
  });
  ::unlink(registry.socketPath(name).c_str());
  // Reaches the start command only if neither RUNNING nor STOPPED came before. A code of 0 would
  // look like success there, so 1067 replaces it.
  finishReady("ERROR " + std::to_string(status.win32ExitCode == 0 ? kErrorProcessAborted : status.win32ExitCode) + "\n");
  for (auto& client : clients) {
    writeAll(client.channel.fd(), statusLine(status));
    ::close(client.channel.fd());
  }
  ::close(channelFd);
  if (processFd >= 0) ::close(processFd);
}

}  // namespace lumvik::manager
