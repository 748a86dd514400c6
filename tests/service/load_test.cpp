#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <arpa/inet.h>
#include <thread>

#include "h2_client.h"
#include "helper_fixture.h"
#include "kernel_peer.h"
#include "process_probe.h"

namespace lumvik::test {
namespace {

constexpr int kConnections = 1000;
constexpr int kHttp2Clients = 8;
constexpr int kReplyTimeoutSeconds = 60;

struct Mix {
  const char* kind;
  std::string bytes;
  std::vector<int> statuses;  // one per reply; empty when the client gives up first
};

int openConnection(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{kReplyTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads `count` replies and returns their statuses (fewer if the connection ended first).
std::vector<int> readStatuses(int fd, size_t count, bool head) {
  std::vector<int> statuses;
  std::string buffer;
  char chunk[4096];
  while (statuses.size() < count) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::string headText = buffer.substr(0, end);
      size_t length = 0;
      const size_t at = headText.find("content-length: ");
      if (at != std::string::npos && !head) length = std::stoul(headText.substr(at + 16));
      if (buffer.size() >= end + 4 + length) {
        statuses.push_back(std::stoi(headText.substr(9, 3)));
        buffer.erase(0, end + 4 + length);
        continue;
      }
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  return statuses;
}

class LoadTest : public HelperTest {
 protected:
  static void SetUpTestSuite() {
    // Room for both ends of every connection in this one process.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }

  std::vector<Mix> mixes(const std::string& peerArg) const {
    const std::string start = startBody(kernel(), peerArg);
    return {
        {"ping", request("GET", "/ping"), {200}},
        {"logs", request("GET", "/logs"), {200}},
        {"stop", request("POST", "/stop"), {200}},
        {"start", request("POST", "/start", start, "application/json"), {200}},
        {"pipelined", request("GET", "/ping") + request("GET", "/logs") + request("POST", "/stop", "x"), {200, 200, 200}},
        {"bad json", request("POST", "/start", "{\"path\":", "application/json"), {400}},
        {"wrong type", request("POST", "/start", start, "text/plain"), {415}},
        {"unknown route", request("DELETE", "/kernel"), {405}},
        {"head", request("HEAD", "/ping"), {405}},
        {"garbage", std::string("\x01\x02 garbage\r\n\r\n", 14), {400}},
        {"bad chunk", "POST /start HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", {400}},
        {"huge header", "GET /ping HTTP/1.1\r\nX: " + std::string(70000, 'h') + "\r\n\r\n", {431}},
        {"gives up mid-body", "POST /start HTTP/1.1\r\nContent-Length: 100\r\n\r\n{", {}},
    };
  }
};

TEST_F(LoadTest, AThousandConcurrentMixedConnectionsAreAllAnswered) {
  KernelPeer peer;
  const auto kinds = mixes(peer.arg());
  // Starts are rarer than the rest, as a client would make them.
  std::vector<size_t> plan;
  for (int i = 0; i < kConnections; ++i) {
    const size_t kind = static_cast<size_t>(i * 7 % 97) % kinds.size();
    plan.push_back(kinds[kind].statuses.empty() && i % 3 != 0 ? 0 : kind);
  }

  std::vector<int> sockets;
  for (int i = 0; i < kConnections; ++i) {
    sockets.push_back(openConnection(port()));
    ASSERT_GE(sockets.back(), 0) << "connection " << i;
  }
  // HTTP/2 clients run alongside.
  std::atomic<int> http2Answered{0};
  std::vector<std::thread> http2;
  for (int i = 0; i < kHttp2Clients; ++i) {
    http2.emplace_back([&] {
      const auto replies = h2Exchange(port(), {{"GET", "/ping", "", ""}, {"POST", "/stop", "", ""}, {"GET", "/nothing", "", ""}});
      if (replies[0] && replies[0]->status == 200 && replies[1] && replies[1]->status == 200 && replies[2] &&
          replies[2]->status == 405) {
        ++http2Answered;
      }
    });
  }
  for (int i = 0; i < kConnections; ++i) {
    const std::string& bytes = kinds[plan[i]].bytes;
    ASSERT_EQ(::send(sockets[i], bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    if (kinds[plan[i]].statuses.empty()) {
      ::close(sockets[i]);
      sockets[i] = -1;
    }
  }

  int answered = 0;
  for (int i = 0; i < kConnections; ++i) {
    if (sockets[i] < 0) continue;
    const Mix& mix = kinds[plan[i]];
    EXPECT_EQ(readStatuses(sockets[i], mix.statuses.size(), std::string(mix.kind) == "head"), mix.statuses)
        << "connection " << i << " (" << mix.kind << ")";
    ++answered;
    ::close(sockets[i]);
  }
  for (auto& thread : http2) thread.join();
  EXPECT_GT(answered, kConnections / 2);
  EXPECT_EQ(http2Answered.load(), kHttp2Clients);

  // The service still runs, and at most one kernel is recorded and alive.
  EXPECT_EQ(send(port(), "GET", "/ping")->body, digest());
  EXPECT_LE(childrenRunning(helper_->pid(), kernel()).size(), 1U);
  EXPECT_EQ(send(port(), "POST", "/stop")->body, "");
  EXPECT_TRUE(childrenRunning(helper_->pid(), kernel()).empty());
  EXPECT_TRUE(peer.waitAliveCount(0, kWaitMs));
  EXPECT_FALSE(helper_->waitExit(0).has_value());
}

}  // namespace
}  // namespace lumvik::test
