/*
 * Tests the service manager from outside, by running its command line and comparing exit codes and
 * printed text. The fixture gives each test its own folder and port, and sc() hands both to every
 * manager process through the environment, so successive commands of a test meet the same
 * registry. Most tests walk a service through create, start, stop and delete; the last one
 * bypasses the command line and talks to the supervisor's Unix socket from many threads.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "helper_process.h"
#include "raw_http.h"
#include "run_command.h"

namespace lumvik::test {
namespace {

constexpr const char* kService = "lumvikHelperService";
constexpr const char* kRunning = "STATE              : 4  RUNNING";
constexpr const char* kStopped = "STATE              : 1  STOPPED";

// Drives the stand-in service manager with its registry in a folder of the test's own.
class ServiceManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lsm-XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    folder_ = ::mkdtemp(pattern);
    port_ = freePort();
  }
  void TearDown() override {
    // Stops the service before its folder goes away. The result is ignored because the test may
    // have stopped or deleted the service already, or never created it.
    sc({"stop", kService});
    std::filesystem::remove_all(folder_);
  }

  CommandResult sc(std::vector<std::string> args) {
    // The program path becomes argv[0], so callers pass only the manager's arguments.
    args.insert(args.begin(), SERVICE_TEST_MANAGER);
    return runCommand(args, {"LUMVIK_SERVICE_MANAGER_STATE=" + stateFile(),
                             "LUMVIK_HELPER_TEST_PORT=" + std::to_string(port_)});
  }
  std::string stateFile() const { return folder_ + "/state/services.json"; }
  CommandResult create(const std::string& binary = SERVICE_TEST_HELPER) {
    // Each option name, with its trailing "=", and its value are separate arguments, the form sc
    // takes.
    return sc({"create", kService, "binPath=", binary, "start=", "auto"});
  }

  std::string folder_;
  uint16_t port_ = 0;
};

void expectFailure(const CommandResult& result, const std::string& call, int code) {
  // A process exit status keeps only the low eight bits, so 1073 arrives as 49. The full code is
  // therefore checked in the printed text as well.
  EXPECT_EQ(result.exitCode, code % 256) << result.output;
  EXPECT_TRUE(result.output.starts_with("[SC] " + call + " FAILED " + std::to_string(code) + ":\n\n"))
      << result.output;
}

// Takes one service through its whole life. The order matters: each refused command depends on the
// state the previous steps left, such as a second start while running or a second stop once
// stopped.
TEST_F(ServiceManagerTest, InstallStartQueryStopAndDelete) {
  const auto created = create();
  EXPECT_EQ(created.exitCode, 0);
  EXPECT_EQ(created.output, "[SC] CreateService SUCCESS \n");
  expectFailure(create(), "CreateService", 1073);

  const auto started = sc({"start", kService});
  EXPECT_EQ(started.exitCode, 0) << started.output;
  EXPECT_NE(started.output.find(kRunning), std::string::npos) << started.output;
  EXPECT_NE(started.output.find("(STOPPABLE, NOT_PAUSABLE, IGNORES_SHUTDOWN)"), std::string::npos);
  EXPECT_NE(sc({"query", kService}).output.find(kRunning), std::string::npos);
  // The RUNNING state alone does not prove that the helper accepts connections, so the test waits
  // for the port before it sends a request; ASSERT ends the test here if the port never opens.
  ASSERT_TRUE(waitForPort(port_, 20000));
  EXPECT_EQ(send(port_, "GET", "/ping")->status, 200);

  expectFailure(sc({"start", kService}), "StartService", 1056);
  EXPECT_NE(sc({"interrogate", kService}).output.find(kRunning), std::string::npos);
  expectFailure(sc({"pause", kService}), "ControlService", 1052);
  expectFailure(sc({"control", kService, "200"}), "ControlService", 120);

  const auto stopped = sc({"stop", kService});
  EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
  EXPECT_NE(stopped.output.find(kStopped), std::string::npos) << stopped.output;
  // A zero time limit, because the port must already be closed when the stop command has returned.
  EXPECT_FALSE(waitForPort(port_, 0));
  const auto query = sc({"query", kService});
  EXPECT_NE(query.output.find(kStopped), std::string::npos);
  EXPECT_NE(query.output.find("WIN32_EXIT_CODE    : 0  (0x0)"), std::string::npos) << query.output;
  expectFailure(sc({"stop", kService}), "ControlService", 1062);

  const auto removed = sc({"delete", kService});
  EXPECT_EQ(removed.output, "[SC] DeleteService SUCCESS\n");
  // After deletion, query and start fail with the same code but name different calls in their
  // messages.
  expectFailure(sc({"query", kService}), "EnumQueryServicesStatus:OpenService", 1060);
  expectFailure(sc({"start", kService}), "OpenService", 1060);
}

TEST_F(ServiceManagerTest, ARunningServiceIsDeletedWhenItStops) {
  ASSERT_EQ(create().exitCode, 0);
  ASSERT_EQ(sc({"start", kService}).exitCode, 0);
  EXPECT_EQ(sc({"delete", kService}).exitCode, 0);
  // The deletion is pending while the service runs: its name cannot be created again, yet it can
  // still be queried and stopped.
  expectFailure(create(), "CreateService", 1072);
  EXPECT_NE(sc({"query", kService}).output.find(kRunning), std::string::npos);
  EXPECT_EQ(sc({"stop", kService}).exitCode, 0);
  // Stopping completes the pending deletion, so the name is now unknown.
  expectFailure(sc({"query", kService}), "EnumQueryServicesStatus:OpenService", 1060);
}

TEST_F(ServiceManagerTest, KeepsItsRegistryInTheConfiguredFile) {
  ASSERT_EQ(create().exitCode, 0);
  // Reads the file directly instead of asking the manager, which pins down its location and JSON
  // layout.
  std::ifstream in(stateFile());
  const auto state = nlohmann::json::parse(in);
  EXPECT_EQ(state["services"][kService]["binPath"], SERVICE_TEST_HELPER);
  EXPECT_EQ(state["services"][kService]["start"], "auto");
}

TEST_F(ServiceManagerTest, RefusesWhatScRefuses) {
  expectFailure(sc({"create", kService, "binPath=", "relative/path"}), "CreateService", 87);
  expectFailure(sc({"create", kService, "binPath=", "/x", "start=", "sometimes"}), "CreateService", 87);
  ASSERT_EQ(sc({"create", "disabledService", "binPath=", SERVICE_TEST_HELPER, "start=", "disabled"}).exitCode, 0);
  expectFailure(sc({"start", "disabledService"}), "StartService", 1058);
  // create accepts a path where no program exists; the error appears only at start.
  ASSERT_EQ(sc({"create", "missingProgram", "binPath=", folder_ + "/none"}).exitCode, 0);
  expectFailure(sc({"start", "missingProgram"}), "StartService", 2);
  // A program that is no service ends without connecting: the start fails.
  ASSERT_EQ(sc({"create", "notAService", "binPath=", SERVICE_TEST_KERNEL}).exitCode, 0);
  expectFailure(sc({"start", "notAService"}), "StartService", 1067);
  // A name that would reach outside the manager's folder.
  for (const std::string name : {"../escape", "a/b", "a\\b", "..", ""}) {
    expectFailure(sc({"create", name, "binPath=", SERVICE_TEST_HELPER}), "CreateService", 123);
    expectFailure(sc({"start", name}), "OpenService", 123);
  }
  // State files live in folder_/state, so a socket for "../escape" would have landed here, one
  // level up.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/escape.sock"));
  EXPECT_EQ(sc({"frobnicate"}).exitCode, 1);
}

// A connection to the supervisor of a running service, as the manager's commands make one.
int connectToSupervisor(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy leaves out the last byte, which the zeroed struct keeps as the terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // Limits each recv to ten seconds, so a command that gets no answer counts as a failure instead
  // of hanging the test.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// One line from the supervisor, or "" when none came within the socket's time limit.
std::string readReplyLine(int fd) {
  std::string line;
  char c = 0;
  // Reads byte by byte so that nothing behind the newline is consumed. A line cut off by a close
  // or a timeout is discarded and gives "".
  while (::recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

// Many commands at once: controls that the service answers (each answer removes its client),
// queries, clients that hang up before their answer or without a word, and clients that stay
// silent for a while. Every command is answered, and the service still stops.
TEST_F(ServiceManagerTest, ManyConcurrentCommandsAreAllAnsweredWhileSomeClientsHangUp) {
  ASSERT_EQ(create().exitCode, 0);
  ASSERT_EQ(sc({"start", kService}).exitCode, 0);
  const std::string socketPath = folder_ + "/state/" + kService + ".sock";
  enum class Kind { Interrogate, Query, HangUpAfterControl, HangUpSilently, SilentAWhile };
  // Clients take these kinds in turn: 120 clients make 20 rounds of six, so 40 interrogate and
  // each other kind occurs 20 times.
  constexpr Kind kKinds[] = {Kind::Interrogate, Kind::SilentAWhile, Kind::Query, Kind::HangUpAfterControl,
                             Kind::Interrogate, Kind::HangUpSilently};
  constexpr int kClients = 120;

  // Counts the clients that are not SilentAWhile and have yet to finish; the silent ones sleep on
  // it until it reaches zero.
  std::atomic<int> busy{0};
  std::atomic<int> unanswered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    const Kind kind = kKinds[i % std::size(kKinds)];
    // Raised before the thread starts, so the thread's own decrement can never come first.
    if (kind != Kind::SilentAWhile) ++busy;
    // `kind` is copied because it ends with this loop round; the objects taken by reference
    // outlive the threads, which are joined below.
    clients.emplace_back([&, kind] {
      const int fd = connectToSupervisor(socketPath);
      if (fd < 0) {
        ++unanswered;
        // A client that failed to connect must still sign off, or the silent ones would wait
        // forever.
        if (kind != Kind::SilentAWhile) {
          --busy;
          busy.notify_all();
        }
        return;
      }
      std::string command;
      switch (kind) {
        case Kind::Interrogate: command = "CONTROL 4\n"; break;
        case Kind::Query: command = "QUERY\n"; break;
        // Sends the same control as Interrogate but closes without reading, so the supervisor has
        // an answer for a client that has gone.
        case Kind::HangUpAfterControl: command = "CONTROL 4\n"; break;
        // The command stays empty, so nothing is sent before the close.
        case Kind::HangUpSilently: break;
        case Kind::SilentAWhile:
          // Speaks only when the others are done (or have given up on their answers).
          for (int left = busy.load(); left > 0; left = busy.load()) busy.wait(left);
          command = "QUERY\n";
          break;
      }
      if (!command.empty()) (void)::send(fd, command.data(), command.size(), MSG_NOSIGNAL);
      if (kind == Kind::Interrogate || kind == Kind::Query || kind == Kind::SilentAWhile) {
        // A timeout or an early close yields "", which fails the prefix test and counts as
        // unanswered.
        if (!readReplyLine(fd).starts_with("STATUS 16 4 ")) ++unanswered;
      }
      ::close(fd);
      if (kind != Kind::SilentAWhile) {
        --busy;
        // busy.wait returns only when the value has changed, so each waiter loads it again and
        // sleeps on until it sees zero.
        busy.notify_all();
      }
    });
  }
  // All threads must be done before the count is final, and before the locals they refer to go
  // away.
  for (auto& client : clients) client.join();
  EXPECT_EQ(unanswered.load(), 0);
  // The service must have survived the load and still obey a normal stop.
  EXPECT_NE(sc({"query", kService}).output.find(kRunning), std::string::npos);
  EXPECT_EQ(sc({"stop", kService}).exitCode, 0);
}

}  // namespace
}  // namespace lumvik::test
