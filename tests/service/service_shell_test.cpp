/*
 * Runs the service helper as its own process and checks the status lines it reports, its HTTP
 * replies and the way it ends. The tests send START or CONTROL lines to a HelperProcess and read
 * the answers in the order they arrive, so an unexpected report shows up as a wrong next line.
 * Ports are passed in or read back from the helper, which lets a test probe the same port after
 * the process is gone.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <asio/ip/address_v4.hpp>

#include "helper_fixture.h"
#include "kernel_peer.h"
#include "run_command.h"

namespace lumvik::test {
namespace {

// Compared as a whole line, so a change in any one of the seven numbers fails the tests that use
// it.
constexpr const char* kRunningStatus = "STATUS 16 4 1 0 0 0 0";

TEST(ServiceShellTest, AConsoleRunNamesError1063AndServesNothing) {
  const uint16_t port = freePort();
  const auto result = runCommand({SERVICE_TEST_HELPER}, {"LUMVIK_HELPER_TEST_PORT=" + std::to_string(port)});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Error: The service process could not connect to the service controller. (os error 1063)\n");
  // The process has already exited here, so the port is probed without any waiting time.
  EXPECT_FALSE(waitForPort(port, 0));
}

TEST_F(HelperTest, ReportsRunningOnceAndAnswersControls) {
  EXPECT_EQ(helper_->firstStatus(), kRunningStatus);
  // Pairs of control code and expected answer: 4 is answered with 0, the other codes with 120.
  // Code 1 is absent because it ends the service, as the stop test shows.
  const std::pair<int, int> answers[] = {{4, 0}, {2, 120}, {3, 120}, {5, 120}, {6, 120}, {15, 120}, {128, 120}, {255, 120}};
  for (const auto& [control, answer] : answers) {
    helper_->sendLine("CONTROL " + std::to_string(control));
    // Reading after each send ties the answer to its control. A second STATUS line would be read
    // here instead and fail the comparison.
    EXPECT_EQ(helper_->readLine(kWaitMs), "ANSWER " + std::to_string(control) + " " + std::to_string(answer));
  }
  // No further status report, and the service still serves.
  EXPECT_EQ(send(port(), "GET", "/ping")->body, digest());
}

TEST(ServiceShellTest, StartParametersAreIgnored) {
  HelperProcess::Options options;
  options.binary = SERVICE_TEST_HELPER;
  // The test sends its own START line, so the constructor must neither start the service nor wait
  // for a ping that cannot come yet.
  options.start = false;
  options.waitForPing = false;
  HelperProcess helper(options);
  helper.sendLine("START lumvikHelperService\t--debug\tC:\\x");
  EXPECT_EQ(helper.readLine(kWaitMs), kRunningStatus);
  EXPECT_TRUE(waitForPort(helper.port(), kWaitMs));
}

TEST(ServiceShellTest, StopEndsTheServiceAtOnceAndLeavesTheKernelRunning) {
  KernelPeer peer;
  uint16_t port = 0;
  {
    HelperProcess::Options options;
    options.binary = SERVICE_TEST_HELPER;
    HelperProcess helper(options);
    port = helper.port();
    const auto started = send(port, "POST", "/start", startBody(SERVICE_TEST_KERNEL, peer.arg()), "application/json");
    ASSERT_EQ(started->body, "");
    // The kernel must be connected before the stop, or its survival would prove nothing.
    ASSERT_TRUE(peer.waitForConnections(1, kWaitMs));
    helper.sendLine("CONTROL 1");
    EXPECT_EQ(helper.readLine(kWaitMs), "STATUS 16 1 0 0 0 0 0");
    const auto status = helper.waitExit(kWaitMs);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
  EXPECT_EQ(peer.aliveCount(), 1U);
  // The kernel did not inherit the listening socket: a new service binds the same port.
  HelperProcess::Options again;
  again.binary = SERVICE_TEST_HELPER;
  again.port = port;
  HelperProcess helper(again);
  EXPECT_EQ(send(port, "GET", "/ping")->status, 200);
}

TEST(ServiceShellTest, ATakenPortEndsTheServiceAfterItReportedRunning) {
  asio::io_context context;
  // Port 0 lets the system pick a free port, and the open acceptor keeps it taken for the whole
  // test.
  asio::ip::tcp::acceptor holder(context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  HelperProcess::Options options;
  options.binary = SERVICE_TEST_HELPER;
  options.port = holder.local_endpoint().port();
  options.waitForPing = false;
  HelperProcess helper(options);
  EXPECT_EQ(helper.firstStatus(), kRunningStatus);
  const auto status = helper.waitExit(kWaitMs);
  ASSERT_TRUE(status.has_value());
  // The failed bind ends the process by a signal, unlike a stop, which exits with code 0.
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGABRT);
  EXPECT_NE(helper.standardError().find("error binding to 127.0.0.1:" + std::to_string(*options.port) +
                                        ": error creating server listener: Address already in use (os error 98)"),
            std::string::npos)
      << helper.standardError();
}

TEST(ServiceShellTest, ARuntimeThatCannotBeBuiltIsReportedStopped) {
  HelperProcess::Options options;
  options.binary = SERVICE_TEST_HELPER;
  options.environment = {"LUMVIK_HELPER_TEST_FAIL_RUNTIME=1"};
  options.waitForPing = false;
  HelperProcess helper(options);
  EXPECT_EQ(helper.firstStatus(), "STATUS 16 1 0 1066 1 0 0");
  EXPECT_FALSE(waitForPort(helper.port(), 100));
}

}  // namespace
}  // namespace lumvik::test
