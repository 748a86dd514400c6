#include <gtest/gtest.h>
#include <unistd.h>

#include <poll.h>

#include <memory>
#include <set>

#include "h2_frames.h"
#include "helper_fixture.h"
#include "helper_process.h"
#include "kernel_peer.h"
#include "hub/connection_table.h"
#include "plain_socket.h"
#include "process_probe.h"
#include "raw_http.h"

namespace lumvik::test {
namespace {

// Long enough for any answer on a loaded machine, short enough to keep the tests quick; a
// connection that the helper never closes runs into kNeverMs.
constexpr int kHeadMs = 300;
constexpr int kBodyMs = 300;
constexpr int kIdleMs = 600;
constexpr int kNeverMs = 15000;

std::unique_ptr<HelperProcess> startHelper(std::vector<std::string> environment) {
  HelperProcess::Options options;
  options.binary = SERVICE_TEST_HELPER;
  options.environment = std::move(environment);
  return std::make_unique<HelperProcess>(options);
}

class TimeLimitTest : public testing::Test {
 protected:
  void SetUp() override {
    helper_ = startHelper({"LUMVIK_HELPER_TEST_HEAD_MS=" + std::to_string(kHeadMs),
                           "LUMVIK_HELPER_TEST_BODY_MS=" + std::to_string(kBodyMs),
                           "LUMVIK_HELPER_TEST_IDLE_MS=" + std::to_string(kIdleMs)});
  }
  std::unique_ptr<HelperProcess> helper_;
};

TEST_F(TimeLimitTest, Http1ConnectionsThatStallAreClosed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string replyStart;  // what the helper says before closing ("" for nothing)
  };
  const std::vector<Case> cases = {
      {"nothing sent", "", ""},
      {"half a head", "GET /ping HTTP/1.1\r\nHost: x\r\nX-Wait: ", "HTTP/1.1 408 Request Timeout\r\n"},
      {"a head without its body", "POST /start HTTP/1.1\r\nContent-Length: 100\r\n\r\n{", "HTTP/1.1 408 Request Timeout\r\n"},
      {"idle after a reply", request("GET", "/ping"), "HTTP/1.1 200 OK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = connectLoopback(helper_->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, c.bytes));
    const Drained drained = drainUntilClosed(fd, kNeverMs);
    ::close(fd);
    EXPECT_TRUE(drained.closed);
    EXPECT_TRUE(drained.bytes.starts_with(c.replyStart)) << drained.bytes;
    // One reply at most: the stalled request itself is never answered.
    EXPECT_EQ(drained.bytes.find("HTTP/1.1", 1), std::string::npos) << drained.bytes;
  }
  EXPECT_EQ(send(helper_->port(), "GET", "/ping")->status, 200);
}

TEST_F(TimeLimitTest, Http2StreamsThatStallAreResetAndIdleConnectionsClosed) {
  struct Case {
    const char* name;
    std::string bytes;
    bool resetsStream1;
  };
  const std::vector<Case> cases = {
      {"no stream", h2ClientStart(), false},
      {"a request whose body never comes", h2ClientStart() + h2Request(1, "POST", "/start", kH2EndHeaders), true},
      {"a head that never ends", h2ClientStart() + h2Request(1, "GET", "/ping", 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = connectLoopback(helper_->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, c.bytes));
    const Drained drained = drainUntilClosed(fd, kNeverMs);
    ::close(fd);
    EXPECT_TRUE(drained.closed);
    bool reset = false;
    bool answered = false;
    for (const auto& frame : h2Frames(drained.bytes)) {
      reset = reset || (frame.type == kH2Reset && frame.stream == 1);
      answered = answered || (frame.type == kH2Headers && frame.stream == 1);
    }
    if (c.resetsStream1) {
      EXPECT_TRUE(reset);
    }
    EXPECT_FALSE(answered);
  }
}

// HTTP/2: eight requests fill the streams in progress, so a ninth waits for room; the client
// resets it meanwhile, and its work (here: a start) is never done.
class Http2CancelTest : public HelperTest {};

TEST_F(Http2CancelTest, ARequestResetBeforeItsTurnIsNeverHandled) {
  KernelPeer peer;
  const std::string body = startBody(kernel(), peer.arg());
  std::string bytes = h2ClientStart();
  for (uint32_t stream = 1; stream <= 15; stream += 2) bytes += h2Request(stream, "GET", "/ping");
  bytes += h2Request(17, "POST", "/start", kH2EndHeaders);
  bytes += h2Frame(kH2Data, kH2EndStream, 17, body);
  bytes += h2ResetFrame(17);
  bytes += h2Request(19, "GET", "/logs");

  const int fd = connectLoopback(port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, bytes));
  // Every other stream is answered; stream 19 comes after the reset one.
  std::string received;
  std::set<uint32_t> answered;
  char chunk[16384];
  while (answered.size() < 9) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, kWaitMs) != 1) break;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
    answered.clear();
    for (const auto& frame : h2Frames(received)) {
      if (frame.type == kH2Headers) answered.insert(frame.stream);
    }
  }
  EXPECT_EQ(answered, (std::set<uint32_t>{1, 3, 5, 7, 9, 11, 13, 15, 19}));
  // The connection stays open meanwhile: its caller could still start programs.
  EXPECT_FALSE(peer.waitForConnections(1, 1000));
  EXPECT_TRUE(childrenRunning(helper_->pid(), kernel()).empty());
  ::close(fd);
}

TEST(ConnectionCapTest, TheConnectionsThatWaitedLongestMakeRoom) {
  constexpr int kCap = 16;
  constexpr int kExtra = 4;
  const auto helper = startHelper({"LUMVIK_HELPER_TEST_MAX_CONNECTIONS=" + std::to_string(kCap)});
  const std::string halfHead = "GET /ping HTTP/1.1\r\nHost: x\r\n";
  std::vector<int> fds;
  for (int i = 0; i < kCap + kExtra; ++i) {
    fds.push_back(connectLoopback(helper->port()));
    ASSERT_GE(fds.back(), 0);
    ASSERT_TRUE(sendAll(fds.back(), halfHead));
  }
  // The oldest are closed without a reply.
  for (int i = 0; i < kExtra; ++i) {
    const Drained drained = drainUntilClosed(fds[i], kNeverMs);
    EXPECT_TRUE(drained.closed) << "connection " << i;
    EXPECT_EQ(drained.bytes, "") << "connection " << i;
  }
  // The rest finish their requests and are answered.
  for (int i = kExtra; i < kCap + kExtra; ++i) ASSERT_TRUE(sendAll(fds[i], "\r\n"));
  for (int i = kExtra; i < kCap + kExtra; ++i) {
    RawHttpConnection connection(RawHttpConnection::Adopt{fds[i]});
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply.has_value()) << "connection " << i;
    EXPECT_EQ(reply->status, 200);
  }
  for (int i = 0; i < kExtra; ++i) ::close(fds[i]);
}

// The table on its own: who is closed for room.
TEST(ConnectionTableTest, ClosesTheLongestWaitingAndNeverABusyConnection) {
  const auto table = std::make_shared<ConnectionTable>(3);
  std::vector<int> closed;
  const auto admit = [&](int name) {
    return std::shared_ptr<ConnectionTable::Ticket>(table->admit([&closed, name] { closed.push_back(name); }));
  };
  auto a = admit(1);
  auto b = admit(2);
  auto c = admit(3);
  EXPECT_TRUE(closed.empty());

  auto d = admit(4);  // room from the longest waiting: 1
  EXPECT_EQ(closed, std::vector<int>{1});
  EXPECT_EQ(table->size(), 3U);

  b->busy();          // 2 runs a handler: 3 is the longest waiting now
  auto e = admit(5);
  EXPECT_EQ(closed, (std::vector<int>{1, 3}));

  d->busy();
  d->waiting();       // 4 waits again, from now: 5 has waited longer
  auto f = admit(6);
  EXPECT_EQ(closed, (std::vector<int>{1, 3, 5}));

  // 2 busy, 4 and 6 waiting; with 4 and 6 busy too, a new connection finds no room.
  d->busy();
  f->busy();
  EXPECT_EQ(admit(7), nullptr);
  EXPECT_EQ(closed, (std::vector<int>{1, 3, 5}));

  // A connection that ends makes room without closing anyone; a closed one leaving changes nothing.
  b.reset();
  a.reset();
  c.reset();
  e.reset();
  EXPECT_EQ(table->size(), 2U);
  EXPECT_NE(admit(8), nullptr);
  EXPECT_EQ(closed, (std::vector<int>{1, 3, 5}));
}

}  // namespace
}  // namespace lumvik::test
