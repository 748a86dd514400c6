/*
 * Drives one ChildSlot through starts, replacements, refusals and stops with a real kernel
 * program. The slot reports each start and stop as text, where an empty string means success, and
 * KernelPeer shows from the other end which programs connected and which have gone. Waiting for
 * the peer's connections comes before its process ids are read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "kernel_peer.h"
#include "process/child_slot.h"
#include "process/program_file.h"
#include "process_probe.h"

namespace lumvik {
namespace {

using test::KernelPeer;

constexpr int kWaitMs = 20000;

class ChildSlotTest : public testing::Test {
 protected:
  std::shared_ptr<LogRing> log_ = std::make_shared<LogRing>();
  std::string kernel_ = SERVICE_TEST_KERNEL;
  // Members are initialised in declaration order, so log_ and kernel_ must stay above the slot
  // that is built from them.
  ChildSlot slot_{fileSha256(kernel_), log_};
  KernelPeer peer_;
};

TEST_F(ChildSlotTest, StartReplaceAndStop) {
  ASSERT_EQ(slot_.handleStart({kernel_, peer_.arg()}), "");
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  const long first = peer_.pids()[0];
  EXPECT_EQ(slot_.recordedProcessId(), first);

  // The first program is terminated and waited for before the second one starts.
  ASSERT_EQ(slot_.handleStart({kernel_, peer_.arg()}), "");
  EXPECT_TRUE(peer_.waitClosed(first, kWaitMs));
  ASSERT_TRUE(peer_.waitForConnections(2, kWaitMs));
  const long second = peer_.pids()[1];
  EXPECT_EQ(slot_.recordedProcessId(), second);
  EXPECT_EQ(test::childrenRunning(::getpid(), kernel_), std::vector<long>{second});

  EXPECT_EQ(slot_.stopProcess(), "");
  EXPECT_TRUE(peer_.waitClosed(second, kWaitMs));
  EXPECT_FALSE(slot_.recordedProcessId().has_value());
  // Stopping an empty slot counts as success, so a caller need not check first.
  EXPECT_EQ(slot_.stopProcess(), "");
  EXPECT_TRUE(log_->snapshot().empty());
}

TEST_F(ChildSlotTest, RefusalsLeaveTheRecordedProgramRunning) {
  ASSERT_EQ(slot_.handleStart({kernel_, peer_.arg()}), "");
  ASSERT_TRUE(peer_.waitForConnections(1, kWaitMs));
  const long running = peer_.pids()[0];
  const std::string allowed = fileSha256(kernel_);
  // A real, readable program whose digest differs: the test binary itself, with the /proc link
  // resolved to its file.
  const std::string other = std::filesystem::canonical("/proc/self/exe");

  EXPECT_EQ(slot_.handleStart({"/nonexistent/lumvikCore", peer_.arg()}),
            "The SHA256 hash of the program requesting execution is: . The helper program only "
            "allows execution of applications with the SHA256 hash: " + allowed + ".");
  EXPECT_EQ(slot_.handleStart({other, peer_.arg()}),
            "The SHA256 hash of the program requesting execution is: " + fileSha256(other) +
                ". The helper program only allows execution of applications with the SHA256 hash: " +
                allowed + ".");
  // 0 and 65536 sit just outside the port range 1 to 65535; the others are not plain numbers.
  for (const char* arg : {"", "0", "65536", "1 2", "--help"}) {
    EXPECT_EQ(slot_.handleStart({kernel_, arg}), kBadArgumentText) << arg;
  }
  EXPECT_EQ(slot_.recordedProcessId(), running);
  EXPECT_TRUE(peer_.writeError(running, "still here\n"));
  // Both 0 and 1 pass because the test does not wait for the line to reach the log; seven logged
  // refusals would exceed that.
  EXPECT_TRUE(log_->snapshot().size() <= 1);
}

TEST_F(ChildSlotTest, AFailedStartIsLoggedAndReturned) {
  // Same content, so the digest matches, but the file may not be executed.
  const std::string copy = std::filesystem::temp_directory_path() / ("lumvik-noexec-" + std::to_string(::getpid()));
  std::filesystem::copy_file(kernel_, copy, std::filesystem::copy_options::overwrite_existing);
  ::chmod(copy.c_str(), 0644);
  const std::string text = slot_.handleStart({copy, peer_.arg()});
  // Removed before the checks so that a failed one leaves no file behind.
  std::filesystem::remove(copy);
  EXPECT_EQ(text, "Permission denied (os error 13)");
  EXPECT_EQ(log_->joined(), text + "\n");
  EXPECT_FALSE(slot_.recordedProcessId().has_value());
}

TEST_F(ChildSlotTest, OverlappingStartsLeaveOneRecordedProgram) {
  constexpr int kStarts = 8;
  std::vector<std::thread> starters;
  std::atomic<int> started{0};
  for (int i = 0; i < kStarts; ++i) {
    starters.emplace_back([&] {
      if (slot_.handleStart({kernel_, peer_.arg()}).empty()) ++started;
    });
  }
  for (auto& starter : starters) starter.join();
  EXPECT_EQ(started.load(), kStarts);
  // Every program but the recorded one was terminated and collected.
  const auto running = test::childrenRunning(::getpid(), kernel_);
  // Ends the test on a mismatch, as running[0] is read next.
  ASSERT_EQ(running.size(), 1U);
  EXPECT_EQ(slot_.recordedProcessId(), running[0]);
  slot_.stopProcess();
  // Read without waiting, so stopProcess may return only once the program is gone.
  EXPECT_TRUE(test::childrenRunning(::getpid(), kernel_).empty());
}

}  // namespace
}  // namespace lumvik
