#include "windows/service_shell.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "build_config.h"
#include "caller/caller_policy.h"
#include "caller/peer_process.h"
#include "common/os_error.h"
#include "hub/serve_hub.h"
#include "windows/service_control.h"

namespace lumvik {

namespace {

constexpr uint32_t kRuntimeFailureCode = 1;

// Where the stop control reports the service stopped: the handler, on the dispatcher's thread,
// sees the reporter only once the service thread has published it.
std::optional<scm::StatusReporter> gReporterStorage;
std::atomic<const scm::StatusReporter*> gReporter{nullptr};

// The asynchronous runtime: one worker thread per logical processor.
class Runtime {
 public:
  Runtime() : work_(asio::make_work_guard(context_)) {
    if (build::isTestBuild() && std::getenv("LUMVIK_HELPER_TEST_FAIL_RUNTIME") != nullptr) {
      throw std::runtime_error("the runtime was refused by a test setting");
    }
    const unsigned count = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { context_.run(); });
  }
  ~Runtime() {
    work_.reset();
    context_.stop();
    for (auto& worker : workers_) worker.join();
  }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& context() { return context_; }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> workers_;
};

std::vector<std::string> callersOrClientBeside() {
  auto callers = build::allowedCallers();
  if (callers.empty()) callers.push_back(clientBeside(currentExecutablePath()));
  return callers;
}

// The started program and its log live as long as the process; the route set uses them.
std::shared_ptr<const RouteChain> buildRouteSet() {
  auto log = std::make_shared<LogRing>();
  auto slot = std::make_shared<ChildSlot>(std::string(build::allowedSha256()), log);
  return std::make_shared<RouteChain>(std::string(build::allowedSha256()), slot, log,
                                       makeCallerCheck(callersOrClientBeside()));
}

// Registers the handler, reports the service running, then serves. False when the handler
// cannot be registered or the status not reported.
bool runService(Runtime& runtime) {
  const auto reporter = scm::registerControlHandler(std::string(kServiceName), &handleControl);
  if (!reporter) return false;
  gReporterStorage = reporter;
  gReporter.store(&*gReporterStorage, std::memory_order_release);
  if (!reporter->report(scm::ServiceStatus{})) return false;
  serveHub(runtime.context(), buildRouteSet(), build::hubPort(), build::connectionLimits());
  return true;
}

// A service that cannot start says so to the manager instead of staying "start pending".
void reportStartFailure(const std::string& reason) {
  std::fprintf(stderr, "The service cannot start: %s\n", reason.c_str());
  const auto reporter = scm::registerControlHandler(std::string(kServiceName), &handleControl);
  if (!reporter) return;
  scm::ServiceStatus stopped;
  stopped.currentState = scm::kServiceStopped;
  stopped.controlsAccepted = 0;
  stopped.win32ExitCode = scm::kErrorServiceSpecific;
  stopped.serviceSpecificExitCode = kRuntimeFailureCode;
  [[maybe_unused]] const bool reported = reporter->report(stopped);
}

}  // namespace

uint32_t handleControl(uint32_t control) {
  switch (control) {
    case scm::kControlStop:
      // The stop is recorded as a clean one; a started program keeps running.
      if (const auto* reporter = gReporter.load(std::memory_order_acquire)) {
        scm::ServiceStatus stopped;
        stopped.currentState = scm::kServiceStopped;
        stopped.controlsAccepted = 0;
        [[maybe_unused]] const bool reported = reporter->report(stopped);
      }
      exitProcessNow(0);
    case scm::kControlInterrogate:
      return scm::kNoError;
    default:
      return scm::kErrorCallNotImplemented;
  }
}

void serviceMain(std::vector<std::string> arguments) {
  // The start parameters are accepted and otherwise ignored.
  const std::vector<std::string> startParameters = std::move(arguments);
  std::unique_ptr<Runtime> runtime;
  try {
    runtime = std::make_unique<Runtime>();
  } catch (const std::exception& error) {
    reportStartFailure(error.what());
    return;
  }
  if (!runService(*runtime)) {
    std::fprintf(stderr, "The service cannot register with the service manager: %s\n",
                 osErrorText(lastOsError()).c_str());
  }
}

int runServiceProgram() {
  const auto failure = scm::runDispatcher(std::string(kServiceName), &serviceMain);
  if (failure) {
    std::fprintf(stderr, "Error: %s\n", failure->text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace lumvik
