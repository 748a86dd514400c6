// lumvikCore: the stand-in kernel program for Linux.
//
//   lumvikCore <port>
//
// Connects to 127.0.0.1:<port>, where the client listens, and answers the kernel's line
// protocol until the client closes the connection (exit code 0). A bad argument exits with
// code 2; a failed connection with code 1.
//
// Test hooks, read from the environment at start:
//   LUMVIK_STANDIN_EXIT_BEFORE_CONNECT=1   exit at once with code 1, before connecting.
//   LUMVIK_STANDIN_CRASH_AFTER_MS=N        N ms after connecting, write a panic line to the
//                                          error output and exit with code 2, as a crash would.
//   LUMVIK_STANDIN_SILENT_METHODS=a,b,...  read requests of these methods but never answer them.
//   LUMVIK_STANDIN_FAULTS_FILE=path        while this file exists, answer requests of the methods
//                                          it names (one a line) with an error, those named as
//                                          "<method>=false" with false; a line naming a
//                                          setting ("mixed-port", "dns.listen"), or one value of
//                                          it ("mixed-port=7777"), refuses every set-up and
//                                          update that carries it, as the kernel refuses a bad
//                                          value.
//   LUMVIK_STANDIN_DELAY_SCALE=F           multiply every simulated wait (delay tests, health
//                                          checks, the one-second traffic tick) by F, e.g. 0.01.

#include "event_loop.h"
#include "kernel.h"
#include "protocol.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr int kExitConnectFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCrash = 2;

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

std::optional<int> portOf(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

lumvik::KernelOptions optionsFromEnvironment() {
  lumvik::KernelOptions options;
  std::stringstream silent{std::string(env("LUMVIK_STANDIN_SILENT_METHODS"))};
  for (std::string method; std::getline(silent, method, ',');) {
    if (!method.empty()) options.silentMethods.insert(method);
  }
  options.faultsFile = std::string(env("LUMVIK_STANDIN_FAULTS_FILE"));
  if (const auto scale = env("LUMVIK_STANDIN_DELAY_SCALE"); !scale.empty()) {
    char* end = nullptr;
    const std::string text(scale);
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && *end == '\0' && value >= 0) {
      options.delayScale = value;
    } else {
      std::fprintf(stderr, "lumvikCore: ignoring LUMVIK_STANDIN_DELAY_SCALE=%s\n", text.c_str());
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !portOf(argv[1])) {
    std::fprintf(stderr, "usage: lumvikCore <port>\n");
    return kExitUsage;
  }
  if (env("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT") == "1") {
    std::fprintf(stderr, "lumvikCore: exiting before connecting (LUMVIK_STANDIN_EXIT_BEFORE_CONNECT)\n");
    return kExitConnectFailed;
  }

  // A client that goes away closes our pipes; that must end the loop, not the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  const int socket = lumvik::connectLoopback(*portOf(argv[1]), error);
  if (socket < 0) {
    std::fprintf(stderr, "lumvikCore: connect to 127.0.0.1:%s: %s\n", argv[1], error.c_str());
    return kExitConnectFailed;
  }

  lumvik::EventLoop loop(socket);
  lumvik::KernelOptions options = optionsFromEnvironment();
  options.crash = [&loop] {
    loop.flush();
    std::fprintf(stderr, "panic: kernel crashed on request\n");
    std::_Exit(kExitCrash);
  };
  lumvik::Kernel kernel(loop, loop, std::move(options));

  if (const auto crashAfter = env("LUMVIK_STANDIN_CRASH_AFTER_MS"); !crashAfter.empty()) {
    int milliseconds = 0;
    const auto [end, parseError] = std::from_chars(crashAfter.data(), crashAfter.data() + crashAfter.size(), milliseconds);
    if (parseError == std::errc{} && end == crashAfter.data() + crashAfter.size() && milliseconds >= 0) {
      loop.after(std::chrono::milliseconds(milliseconds), [&loop] {
        loop.flush();
        std::fprintf(stderr, "panic: simulated crash (LUMVIK_STANDIN_CRASH_AFTER_MS)\n");
        std::_Exit(kExitCrash);
      });
    } else {
      std::fprintf(stderr, "lumvikCore: ignoring LUMVIK_STANDIN_CRASH_AFTER_MS=%s\n", std::string(crashAfter).c_str());
    }
  }

  return loop.run([&kernel](std::string_view line) {
    const lumvik::ParsedRequest parsed = lumvik::parseRequest(line);
    if (!parsed.request) {
      std::fprintf(stderr, "lumvikCore: dropped a line: %s\n", parsed.error.c_str());
      return;
    }
    kernel.handle(*parsed.request);
  });
}
