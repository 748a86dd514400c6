/*
 * Converts a service status to text and back. statusLine and parseStatusLine are the two ends of
 * one wire format, used on the ready pipe and on sockets, so their field order must change
 * together. formatStatus and formatFailure build what the commands print and are not parsed here.
 * Nothing is kept between calls.
 */
#include "service_status.h"

#include <cstdio>
#include <sstream>

namespace lumvik::manager {

namespace {

const char* stateName(uint32_t state) {
  switch (state) {
    case 1: return "STOPPED";
    case 2: return "START_PENDING";
    case 3: return "STOP_PENDING";
    case 4: return "RUNNING";
    case 5: return "CONTINUE_PENDING";
    case 6: return "PAUSE_PENDING";
    case 7: return "PAUSED";
    default: return "UNKNOWN";
  }
}

// The code may also be an errno that a failed exec passed on through the supervisor. ENOENT is 2
// on Linux and so finds the file-not-found text, while EACCES, 13, gets the general one.
const char* errorMessage(int code) {
  switch (code) {
    case kErrorFileNotFound: return "The system cannot find the file specified.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case 120: return "This function is not supported on this system.";
    case kErrorInvalidServiceControl: return "The requested control is not valid for this service.";
    case kErrorServiceRequestTimeout:
      return "The service did not respond to the start or control request in a timely fashion.";
    case kErrorServiceAlreadyRunning: return "An instance of the service is already running.";
    case kErrorServiceDisabled:
      return "The service cannot be started, either because it is disabled or because it has no "
             "enabled devices associated with it.";
    case kErrorServiceDoesNotExist: return "The specified service does not exist as an installed service.";
    case kErrorServiceCannotAcceptControl: return "The service cannot accept control messages at this time.";
    case kErrorServiceNotActive: return "The service has not been started.";
    case kErrorProcessAborted: return "The process terminated unexpectedly.";
    case kErrorServiceMarkedForDelete: return "The specified service has been marked for deletion.";
    case kErrorServiceExists: return "The specified service already exists.";
    default: return "The operation failed.";
  }
}

// Gives 1067 as "1067  (0x42b)". The longest result, for 4294967295, has 24 characters and fits.
std::string codeWithHex(uint32_t code) {
  char text[48];
  std::snprintf(text, sizeof text, "%u  (0x%x)", code, code);
  return text;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

std::string statusLine(const ServiceStatus& status) {
  std::ostringstream line;
  // The fields are decimal and split by single blanks; a fresh status gives "STATUS 16 1 0 0 0 0 0
  // 0".
  line << "STATUS " << status.type << ' ' << status.state << ' ' << status.accepted << ' '
       << status.win32ExitCode << ' ' << status.specificExitCode << ' ' << status.checkPoint << ' '
       << status.waitHint << ' ' << status.pid << '\n';
  return line.str();
}

std::optional<ServiceStatus> parseStatusLine(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  ServiceStatus status;
  // Another first word, such as ERROR, gives nothing; callers use that to tell a refusal from a
  // status.
  if (!(in >> word) || word != "STATUS") return std::nullopt;
  if (!(in >> status.type >> status.state >> status.accepted >> status.win32ExitCode >>
        status.specificExitCode >> status.checkPoint >> status.waitHint)) {
    return std::nullopt;
  }
  in >> status.pid;
  // The pid may be missing: the failed read before this leaves it at 0 and the line still counts.
  return status;
}

std::string formatStatus(const std::string& name, const ServiceStatus& status, bool withProcess) {
  std::ostringstream out;
  out << "\nSERVICE_NAME: " << name << " \n";
  // std::hex holds until std::dec, so type 16 prints as 10 and the numbers after it stay decimal.
  out << "        TYPE               : " << std::hex << status.type << std::dec << "  "
      << (status.type == 0x10 ? "WIN32_OWN_PROCESS" : "WIN32_SHARE_PROCESS") << "  \n";
  out << "        STATE              : " << status.state << "  " << stateName(status.state) << " \n";
  if (status.state != kStopped) {
    // Accepted is a bit set: 5 is 1 + 4 and prints STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN.
    out << "                                (" << ((status.accepted & 1) ? "STOPPABLE" : "NOT_STOPPABLE")
        << ", " << ((status.accepted & 2) ? "PAUSABLE" : "NOT_PAUSABLE") << ", "
        << ((status.accepted & 4) ? "ACCEPTS_SHUTDOWN" : "IGNORES_SHUTDOWN") << ")\n";
  }
  out << "        WIN32_EXIT_CODE    : " << codeWithHex(status.win32ExitCode) << "\n";
  out << "        SERVICE_EXIT_CODE  : " << codeWithHex(status.specificExitCode) << "\n";
  out << "        CHECKPOINT         : " << hex(status.checkPoint) << "\n";
  out << "        WAIT_HINT          : " << hex(status.waitHint) << "\n";
  if (withProcess) {
    out << "        PID                : " << status.pid << "\n";
    out << "        FLAGS              : \n";
  }
  return out.str();
}

std::string formatFailure(const std::string& call, int code) {
  return "[SC] " + call + " FAILED " + std::to_string(code) + ":\n\n" + errorMessage(code) + "\n\n";
}

}  // namespace lumvik::manager
