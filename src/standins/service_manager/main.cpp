// lumvikServiceManager: the Linux stand-in for the Windows service tool `sc` and the service
// control manager behind it. Command lines (exit code 0 on success; on failure stdout holds
// "[SC] <call> FAILED <code>:" and the message, and the exit code is that Windows error code
// modulo 256, never 0):
//
//   lumvikServiceManager create <name> binPath= "<path>" [start= auto|demand|disabled]
//   lumvikServiceManager start <name> [<argument>...]     waits until the service reports RUNNING
//   lumvikServiceManager stop <name>                      waits until the service process ended
//   lumvikServiceManager query <name>                     prints "STATE : 4  RUNNING" while it runs
//   lumvikServiceManager interrogate <name>
//   lumvikServiceManager pause <name> | continue <name> | control <name> <code>
//   lumvikServiceManager delete <name>                    a running service goes when it stops
//
// binPath is the service program's absolute path, taken whole (no arguments). The registry of
// services is the JSON file named by LUMVIK_SERVICE_MANAGER_STATE; default
// /var/lib/lumvikServiceManager/services.json for root, otherwise
// ${XDG_STATE_HOME:-~/.local/state}/lumvikServiceManager/services.json. A started service runs
// under a supervising copy of this program, which hands the service its control channel
// (LUMVIK_SCM_FD), relays controls to it and listens for later commands on "<name>.sock" beside
// the state file; the service's standard error goes to "<name>.log" there. The service inherits
// this program's environment. `start= auto` is recorded; nothing starts services at boot.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "line_channel.h"
#include "service_registry.h"
#include "service_status.h"
#include "supervisor.h"

namespace {

using namespace lumvik::manager;

constexpr int kReplyTimeoutMs = 30000;
constexpr int kUsageExit = 1;
constexpr uint32_t kControlStop = 1;
constexpr uint32_t kControlPause = 2;
constexpr uint32_t kControlContinue = 3;
constexpr uint32_t kControlInterrogate = 4;

void printUsage() {
  std::cout << "Usage: lumvikServiceManager create <name> binPath= \"<path>\" [start= auto|demand|disabled]\n"
               "       lumvikServiceManager start <name> [<argument>...]\n"
               "       lumvikServiceManager stop|query|interrogate|pause|continue|delete <name>\n"
               "       lumvikServiceManager control <name> <code>\n";
}

int fail(const std::string& call, int code) {
  std::cout << formatFailure(call, code);
  return code;
}

std::optional<sockaddr_un> socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A connection to the service's supervisor, or -1 when the service is not running.
int connectToSupervisor(const ServiceRegistry& registry, const std::string& name) {
  const auto address = socketAddress(registry.socketPath(name).string());
  if (!address) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends one request to the supervisor and reads its one-line reply.
std::optional<std::string> ask(int fd, const std::string& request) {
  if (!writeAll(fd, request + "\n")) return std::nullopt;
  LineChannel channel(fd);
  auto reply = channel.readLine(kReplyTimeoutMs);
  ::close(fd);
  return reply;
}

int create(const ServiceRegistry& registry, const std::vector<std::string>& args) {
  if (args.size() < 2) return fail("CreateService", kErrorInvalidParameter);
  ServiceRecord record;
  for (size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return fail("CreateService", kErrorInvalidParameter);
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "binPath=") {
      record.binaryPath = value;
    } else if (option == "start=") {
      if (value != "auto" && value != "demand" && value != "disabled") {
        return fail("CreateService", kErrorInvalidParameter);
      }
      record.startType = value;
    } else if (option != "type=" && option != "DisplayName=") {
      return fail("CreateService", kErrorInvalidParameter);
    }
  }
  if (record.binaryPath.empty() || record.binaryPath.front() != '/') {
    return fail("CreateService", kErrorInvalidParameter);
  }
  int outcome = 0;
  registry.update(args[1], [&](std::optional<ServiceRecord> current) {
    if (current) {
      outcome = current->markedForDeletion ? kErrorServiceMarkedForDelete : kErrorServiceExists;
      return current;
    }
    return std::optional<ServiceRecord>(record);
  });
  if (outcome != 0) return fail("CreateService", outcome);
  std::cout << "[SC] CreateService SUCCESS \n";
  return 0;
}

int start(const ServiceRegistry& registry, const std::vector<std::string>& args) {
  const std::string& name = args[1];
  const auto record = registry.find(name);
  if (!record) return fail("OpenService", kErrorServiceDoesNotExist);
  if (record->markedForDeletion) return fail("StartService", kErrorServiceMarkedForDelete);
  if (record->startType == "disabled") return fail("StartService", kErrorServiceDisabled);
  if (const int running = connectToSupervisor(registry, name); running >= 0) {
    ::close(running);
    return fail("StartService", kErrorServiceAlreadyRunning);
  }
  const std::string socketPath = registry.socketPath(name).string();
  const auto address = socketAddress(socketPath);
  if (!address) return fail("StartService", kErrorInvalidParameter);
  ::unlink(socketPath.c_str());  // left by a supervisor that did not end cleanly
  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listenFd, 16) != 0) {
    return fail("StartService", kErrorServiceAlreadyRunning);
  }
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return fail("StartService", kErrorProcessAborted);

  const pid_t supervisor = ::fork();
  if (supervisor == 0) {
    // The supervisor outlives this command: no terminal, no standard streams of the caller.
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    if (devNull > 2) ::close(devNull);
    ::close(ready[0]);
    const std::vector<std::string> arguments(args.begin() + 2, args.end());
    try {
      superviseService(registry, name, *record, arguments, listenFd, ready[1]);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(listenFd);
  if (supervisor < 0) return fail("StartService", kErrorProcessAborted);

  LineChannel channel(ready[0]);
  const auto reply = channel.readLine(kReplyTimeoutMs);
  ::close(ready[0]);
  if (!reply) return fail("StartService", kErrorServiceRequestTimeout);
  if (const auto status = parseStatusLine(*reply)) {
    std::cout << formatStatus(name, *status, true);
    return 0;
  }
  return fail("StartService", std::atoi(reply->c_str() + 6));
}

int control(const ServiceRegistry& registry, const std::string& name, uint32_t code) {
  if (!registry.find(name)) return fail("OpenService", kErrorServiceDoesNotExist);
  const int fd = connectToSupervisor(registry, name);
  if (fd < 0) return fail("ControlService", kErrorServiceNotActive);
  const auto reply = ask(fd, "CONTROL " + std::to_string(code));
  if (!reply) return fail("ControlService", kErrorServiceRequestTimeout);
  if (const auto status = parseStatusLine(*reply)) {
    std::cout << formatStatus(name, *status, false);
    return 0;
  }
  return fail("ControlService", std::atoi(reply->c_str() + 6));
}

int query(const ServiceRegistry& registry, const std::string& name) {
  const auto record = registry.find(name);
  if (!record) return fail("EnumQueryServicesStatus:OpenService", kErrorServiceDoesNotExist);
  ServiceStatus status;
  status.win32ExitCode = static_cast<uint32_t>(record->lastExitCode);
  if (const int fd = connectToSupervisor(registry, name); fd >= 0) {
    const auto reply = ask(fd, "QUERY");
    if (reply) {
      if (const auto running = parseStatusLine(*reply)) status = *running;
    }
  }
  std::cout << formatStatus(name, status, false);
  return 0;
}

int remove(const ServiceRegistry& registry, const std::string& name) {
  const bool running = [&] {
    const int fd = connectToSupervisor(registry, name);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }();
  int outcome = 0;
  registry.update(name, [&](std::optional<ServiceRecord> current) -> std::optional<ServiceRecord> {
    if (!current) {
      outcome = kErrorServiceDoesNotExist;
      return std::nullopt;
    }
    if (current->markedForDeletion) {
      outcome = kErrorServiceMarkedForDelete;
      return current;
    }
    if (!running) return std::nullopt;
    current->markedForDeletion = true;
    return current;
  });
  if (outcome == kErrorServiceDoesNotExist) return fail("OpenService", outcome);
  if (outcome != 0) return fail("DeleteService", outcome);
  std::cout << "[SC] DeleteService SUCCESS\n";
  return 0;
}

// A service name becomes part of file names beside the registry: as for the service control
// manager, it holds no slash or backslash (and is no "." or "..").
bool isServiceName(const std::string& name) {
  return !name.empty() && name.size() <= 256 && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

int run(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    printUsage();
    return kUsageExit;
  }
  const std::string& command = args[0];
  const std::string& name = args[1];
  if (!isServiceName(name)) return fail(command == "create" ? "CreateService" : "OpenService", kErrorInvalidName);
  const ServiceRegistry registry = ServiceRegistry::fromEnvironment();
  if (command == "create") return create(registry, args);
  if (command == "start") return start(registry, args);
  if (command == "query") return query(registry, name);
  if (command == "delete") return remove(registry, name);
  if (command == "stop") return control(registry, name, kControlStop);
  if (command == "interrogate") return control(registry, name, kControlInterrogate);
  if (command == "pause") return control(registry, name, kControlPause);
  if (command == "continue") return control(registry, name, kControlContinue);
  if (command == "control" && args.size() == 3) {
    char* end = nullptr;
    const unsigned long code = std::strtoul(args[2].c_str(), &end, 10);
    if (*end != '\0' || code > 255) return fail("ControlService", kErrorInvalidParameter);
    return control(registry, name, static_cast<uint32_t>(code));
  }
  printUsage();
  return kUsageExit;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "lumvikServiceManager: " << error.what() << "\n";
    return kUsageExit;
  }
}
