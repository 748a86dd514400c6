#include <gtest/gtest.h>

#include <filesystem>

#include "helper_process.h"
#include "hub/route_chain.h"
#include "kernel_peer.h"
#include "raw_http.h"
#include "run_command.h"

namespace lumvik::test {
namespace {

namespace fs = std::filesystem;

// A helper with the shipped caller rule, installed in a folder with a client called "norvale".
class CallerTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumvik-install-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    fs::copy_file(SERVICE_TEST_HELPER_BESIDE, folder_ / "lumvikHelperService");
    fs::copy_file(SERVICE_TEST_CALLER, folder_ / "norvale");
    fs::create_directory(folder_ / "elsewhere");
    fs::copy_file(SERVICE_TEST_CALLER, folder_ / "elsewhere" / "norvale");
    HelperProcess::Options options;
    options.binary = folder_ / "lumvikHelperService";
    helper_ = std::make_unique<HelperProcess>(options);
  }
  void TearDown() override {
    helper_.reset();
    fs::remove_all(folder_);
  }

  CommandResult call(const fs::path& client, const std::string& method, const std::string& target,
                     const std::string& body = {}) {
    return runCommand({client.string(), std::to_string(helper_->port()), method, target, body});
  }

  fs::path folder_;
  std::unique_ptr<HelperProcess> helper_;
};

TEST_F(CallerTest, OnlyTheClientBesideTheHelperStartsAndStops) {
  const std::string forbidden = "403\n" + std::string(kCallerNotAllowed);
  KernelPeer peer;
  const std::string body = startBody(SERVICE_TEST_KERNEL, peer.arg());

  // This test program, and a "norvale" in another folder, may only ask.
  EXPECT_EQ(send(helper_->port(), "POST", "/start", body, "application/json")->body, kCallerNotAllowed);
  EXPECT_EQ(send(helper_->port(), "POST", "/stop")->status, 403);
  EXPECT_EQ(send(helper_->port(), "GET", "/ping")->status, 200);
  EXPECT_EQ(call(folder_ / "elsewhere" / "norvale", "POST", "/start", body).output, forbidden);
  // Refusals of the request itself come first, whoever asks.
  EXPECT_EQ(send(helper_->port(), "POST", "/start", "{}", "text/plain")->status, 415);

  EXPECT_EQ(call(folder_ / "norvale", "POST", "/start", body).output, "200\n");
  ASSERT_TRUE(peer.waitForConnections(1, 20000));
  EXPECT_EQ(call(folder_ / "norvale", "POST", "/stop").output, "200\n");
  EXPECT_TRUE(peer.waitClosed(peer.pids()[0], 20000));
}

}  // namespace
}  // namespace lumvik::test
