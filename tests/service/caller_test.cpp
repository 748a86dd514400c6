#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <filesystem>
#include <thread>

#include "caller/caller_policy.h"
#include "helper_process.h"
#include "hub/connection.h"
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

// The caller is identified once per connection, when it is accepted: thousands of refused
// requests on one connection cost that one look-up and no other. The connection is served in
// this process so that the look-ups can be counted.
TEST(CallerLookUpTest, RefusedRequestsOnOneConnectionAreAnsweredWithoutANewLookUpEach) {
  using asio::ip::tcp;
  constexpr int kRequests = 2000;
  std::atomic<int> lookUps = 0;
  const CallerCheck realCheck = makeCallerCheck({clientBeside(SERVICE_TEST_HELPER_BESIDE)});
  const CallerCheck counted = [&lookUps, &realCheck](const ConnectionEndpoints& endpoints) {
    ++lookUps;
    return realCheck(endpoints);
  };
  auto log = std::make_shared<LogRing>();
  auto chain = std::make_shared<const RouteChain>("digest", std::make_shared<ChildSlot>("digest", log), log, counted);

  asio::io_context runtime;
  tcp::acceptor acceptor(runtime, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  auto connection = std::make_unique<RawHttpConnection>(acceptor.local_endpoint().port());
  const asio::any_io_executor strand = asio::make_strand(runtime);
  tcp::socket socket(strand);
  acceptor.accept(socket);
  const auto local = socket.local_endpoint();
  const auto peer = socket.remote_endpoint();
  const ConnectionEndpoints endpoints{local.address().to_v4().to_uint(), local.port(),
                                      peer.address().to_v4().to_uint(), peer.port()};
  const ConnectionLimits limits;
  const auto table = std::make_shared<ConnectionTable>(limits.maxConnections);
  const auto closer = std::make_shared<ConnectionCloser>(strand);
  auto ticket = table->admit([closer] { closer->closeSoon(); });
  ASSERT_TRUE(ticket);
  ConnectionContext context{chain, endpoints, limits, std::move(ticket), closer, runtime.get_executor(), nullptr};
  asio::co_spawn(strand, serveConnection(std::move(socket), std::move(context)), asio::detached);
  std::thread server([&runtime] { runtime.run(); });

  std::string pipelined;
  for (int i = 0; i < kRequests; ++i) pipelined += request("POST", "/stop");
  connection->sendBytes(pipelined);
  int refused = 0;
  for (int i = 0; i < kRequests; ++i) {
    const auto reply = connection->readReply();
    if (!reply) break;
    refused += reply->status == 403 ? 1 : 0;
  }
  EXPECT_EQ(refused, kRequests);
  EXPECT_EQ(lookUps.load(), 1);

  // The client's end closes, the connection's task ends and the runtime runs out of work.
  connection.reset();
  server.join();
}

// A connection changes hands after the helper has seen its first caller: the process that holds
// it replaces itself with another program (exec), keeping the socket, and that program sends
// POST /start. Only a connection that was the client when accepted, and still is, may start.
TEST_F(CallerTest, AConnectionHandedOverByExecIsJudgedByItsCallerAtAccept) {
  struct Case {
    const char* name;
    fs::path first;   // connects and asks GET /ping
    fs::path second;  // takes the connection over and asks POST /start
    bool starts;
  };
  const std::vector<Case> cases = {
      // The fault: another program hands its connection to the client and picks the port.
      {"other program, then the client", folder_ / "elsewhere" / "norvale", folder_ / "norvale", false},
      {"the client, then another program", folder_ / "norvale", folder_ / "elsewhere" / "norvale", false},
      {"the client throughout", folder_ / "norvale", folder_ / "norvale", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KernelPeer peer;
    const auto result = runCommand({c.first.string(), "--hand-over", std::to_string(helper_->port()),
                                    c.second.string(), "POST", "/start",
                                    startBody(SERVICE_TEST_KERNEL, peer.arg())});
    if (c.starts) {
      EXPECT_EQ(result.output, "200\n");
      ASSERT_TRUE(peer.waitForConnections(1, 20000));
      EXPECT_EQ(call(folder_ / "norvale", "POST", "/stop").output, "200\n");
    } else {
      EXPECT_EQ(result.output, "403\n" + std::string(kCallerNotAllowed));
      EXPECT_EQ(peer.connectedCount(), 0U);
    }
  }
}

}  // namespace
}  // namespace lumvik::test
