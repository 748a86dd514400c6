/*
 * Drives the helper's start, stop and log requests against real kernel processes and checks what
 * happens to them. Each started kernel connects back to a KernelPeer, which tells the tests its
 * pid, makes it write error output and notices its end. A test therefore waits for the peer's
 * count before it reads a pid, and compares the HTTP replies with what the peer and the process
 * list show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "h2_client.h"
#include "helper_fixture.h"
#include "kernel_peer.h"
#include "process_probe.h"

namespace lumvik::test {
namespace {

class KernelLifecycleTest : public HelperTest {
 protected:
  // The body is checked as well as the status, because a start that fails to execute also answers
  // 200, with the error text as its body.
  void expectEmptySuccess(const std::optional<Reply>& reply) {
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "");
  }
  KernelPeer peer_;
};

TEST_F(KernelLifecycleTest, StartReplaceAndStop) {
  expectEmptySuccess(start(peer_.arg()));
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  const long first = peer_.pids()[0];

  expectEmptySuccess(start(peer_.arg()));
  // Terminated and waited for before the reply, so before the second one runs.
  EXPECT_TRUE(peer_.waitClosed(first, kWaitMs));
  // The count covers ended kernels too, so the second start is awaited as 2, not 1.
  ASSERT_TRUE(peer_.waitForConnections(2, kWaitMs));
  const long second = peer_.pids()[1];
  EXPECT_EQ(childrenRunning(helper_->pid(), kernel()), std::vector<long>{second});

  expectEmptySuccess(send(port(), "POST", "/stop"));
  EXPECT_TRUE(peer_.waitClosed(second, kWaitMs));
  EXPECT_TRUE(childrenRunning(helper_->pid(), kernel()).empty());
  // Stopping when nothing runs also succeeds.
  expectEmptySuccess(send(port(), "POST", "/stop"));
}

TEST_F(KernelLifecycleTest, ARefusedStartLeavesTheRunningProgram) {
  expectEmptySuccess(start(peer_.arg()));
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  const long running = peer_.pids()[0];
  // This program's digest is not the allowed one, so the refusal must come before the running
  // kernel is touched.
  const auto refused = start(peer_.arg(), SERVICE_TEST_HELPER);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->body.starts_with("The SHA256 hash of the program requesting execution is: "));
  // The write returns true just when the kernel acknowledges it, which proves that it is still
  // alive.
  EXPECT_TRUE(peer_.writeError(running, "alive\n"));
  EXPECT_TRUE(waitForLogs("alive\n"));
}

TEST_F(KernelLifecycleTest, ErrorOutputIsLoggedLineByLine) {
  expectEmptySuccess(start(peer_.arg()));
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  const long kernelPid = peer_.pids()[0];
  ASSERT_TRUE(peer_.writeError(kernelPid, "a\r\nb\n"));
  ASSERT_TRUE(peer_.writeError(kernelPid, "c\r\r\n"));
  // A line that is not UTF-8 is logged mended, and the lines after it still arrive.
  ASSERT_TRUE(peer_.writeError(kernelPid, "bad \xff\xfe bytes\nafter\n"));
  ASSERT_TRUE(peer_.writeError(kernelPid, "unfinished"));
  peer_.exitKernel(kernelPid, 0);
  // Every logged line keeps its own line feed and another one joins it to the next, hence the
  // doubled feeds. One carriage return before the feed is dropped, so "c\r\r\n" leaves "c\r". Each
  // of the two invalid bytes becomes a replacement character, and the unfinished last line gets a
  // feed when the kernel exits.
  EXPECT_TRUE(waitForLogs("a\n\nb\n\nc\r\n\nbad \xEF\xBF\xBD\xEF\xBF\xBD bytes\n\nafter\n\nunfinished\n"))
      << logs();
  // A program that ended on its own is still recorded; stopping it returns at once.
  EXPECT_TRUE(peer_.waitClosed(kernelPid, kWaitMs));
  expectEmptySuccess(send(port(), "POST", "/stop"));
}

TEST_F(KernelLifecycleTest, TheLogKeepsTheNewestHundredLines) {
  expectEmptySuccess(start(peer_.arg()));
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  std::string lines;
  std::string expected;
  for (int i = 1; i <= 101; ++i) {
    lines.append("line ").append(std::to_string(i)).append("\n");
    if (i > 1) expected.append(i > 2 ? "\n" : "").append("line ").append(std::to_string(i)).append("\n");
  }
  ASSERT_TRUE(peer_.writeError(peer_.pids()[0], lines));
  EXPECT_TRUE(waitForLogs(expected)) << logs();
}

TEST_F(KernelLifecycleTest, AFailedStartIsInTheLogAndTheReply) {
  // The process id in the name keeps test processes that run side by side from sharing the copy.
  const std::string copy = std::filesystem::temp_directory_path() / ("lumvik-noexec-e2e-" + std::to_string(::getpid()));
  std::filesystem::copy_file(kernel(), copy, std::filesystem::copy_options::overwrite_existing);
  // The copy has the same bytes and so the allowed digest, but no execute permission: it passes
  // the hash check and fails when executed.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto reply = start(peer_.arg(), copy);
  std::filesystem::remove(copy);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "Permission denied (os error 13)");
  EXPECT_EQ(logs(), reply->body + "\n");
}

TEST_F(KernelLifecycleTest, OverlappingStartsNeverLeaveAnUnrecordedProgram) {
  constexpr int kStarts = 12;
  std::vector<std::thread> clients;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < kStarts; ++i) {
    clients.emplace_back([&] {
      const auto reply = start(peer_.arg());
      if (reply && reply->status == 200 && reply->body.empty()) ++succeeded;
    });
  }
  for (auto& client : clients) client.join();
  // Every start succeeds because each one replaces the kernel before it, so twelve starts leave
  // one process.
  EXPECT_EQ(succeeded.load(), kStarts);
  EXPECT_EQ(childrenRunning(helper_->pid(), kernel()).size(), 1U);
  expectEmptySuccess(send(port(), "POST", "/stop"));
  // A kernel the helper had lost track of would survive the stop and show up here.
  EXPECT_TRUE(childrenRunning(helper_->pid(), kernel()).empty());
}

TEST_F(KernelLifecycleTest, StartAndStopOverHttp2) {
  const auto started = h2Exchange(port(), {{"POST", "/start", startBody(kernel(), peer_.arg()), "application/json"}});
  expectEmptySuccess(started[0]);
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  // The stop uses a new connection, so the running kernel must be tied to the service and not to
  // the connection that started it.
  const auto stopped = h2Exchange(port(), {{"POST", "/stop", "", ""}});
  expectEmptySuccess(stopped[0]);
  EXPECT_TRUE(peer_.waitClosed(peer_.pids()[0], kWaitMs));
}

}  // namespace
}  // namespace lumvik::test
