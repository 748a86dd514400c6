#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <arpa/inet.h>
#include <thread>

#include <fcntl.h>
#include <poll.h>

#include <filesystem>
#include <functional>

#include "h2_client.h"
#include "h2_frames.h"
#include "plain_socket.h"
#include "helper_fixture.h"
#include "kernel_peer.h"
#include "process_probe.h"
#include "run_command.h"

namespace lumvik::test {
namespace {

constexpr int kConnections = 1000;
constexpr int kHttp2Clients = 8;
constexpr int kReplyTimeoutSeconds = 150;  // a hang guard for a loaded machine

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

// The client's time limit for each call to the helper.
constexpr int kClientLimitMs = 2000;

// A connection made within `timeoutMs`, or -1 (the helper's queue of new connections may be full).
int connectWithin(uint16_t port, int timeoutMs) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  pollfd entry{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  if (::poll(&entry, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, 0);
  return fd;
}

// GET /ping on a fresh connection, as the client asks it: the reply's status when the whole
// reply came within the client's limit, else nothing.
std::optional<int> pingAsTheClient(uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientLimitMs);
  const int fd = connectWithin(port, kClientLimitMs);
  if (fd < 0) return std::nullopt;
  std::optional<int> status;
  if (sendAll(fd, request("GET", "/ping"))) {
    std::string reply;
    char chunk[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd entry{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) break;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      reply.append(chunk, static_cast<size_t>(n));
      const size_t end = reply.find("\r\n\r\n");
      if (end != std::string::npos && reply.size() >= end + 4 + 64) {
        status = std::stoi(reply.substr(9, 3));
        break;
      }
    }
  }
  ::close(fd);
  return status;
}

// The open connections of an attack, held until the checks are done.
struct Held {
  std::mutex mutex;
  std::vector<int> fds;
  void add(int fd) {
    const std::lock_guard lock(mutex);
    fds.push_back(fd);
  }
  ~Held() {
    for (const int fd : fds) ::close(fd);
  }
};

// HTTP/2 connections, each sending `streams` requests of POST /stop; `reset` resets each
// stream right after opening it.
void http2Flood(uint16_t port, int connections, int streams, bool reset, Held& held) {
  std::vector<std::thread> senders;
  for (int c = 0; c < connections; ++c) {
    senders.emplace_back([&] {
      const int fd = connectWithin(port, kClientLimitMs);
      if (fd < 0) return;
      held.add(fd);
      std::string bytes = h2ClientStart();
      for (int i = 0; i < streams; ++i) {
        const auto stream = static_cast<uint32_t>(1 + 2 * i);
        bytes += h2Request(stream, "POST", "/stop");
        if (reset) bytes += h2ResetFrame(stream);
      }
      (void)sendAll(fd, bytes);
    });
  }
  for (auto& sender : senders) sender.join();
}

struct Attack {
  const char* name;
  std::function<void(uint16_t port, Held& held)> run;
};

// A helper with the shipped caller rule, installed beside a client "norvale"; this test
// process plays the hostile local process.
class AttackTest : public testing::Test {
 protected:
  void SetUp() override {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    char pattern[] = "/tmp/lumvik-attack-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::filesystem::copy_file(SERVICE_TEST_HELPER_BESIDE, folder_ / "lumvikHelperService");
    std::filesystem::copy_file(SERVICE_TEST_CALLER, folder_ / "norvale");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The client's call: the reply's status line and body as the client program prints them.
  [[nodiscard]] std::string callAsTheClient(uint16_t port, const std::string& method, const std::string& target,
                                            const std::string& body = {}) const {
    return runCommand({(folder_ / "norvale").string(), std::to_string(port), method, target, body}).output;
  }

  std::filesystem::path folder_;
};

// Each attack runs against a helper of its own, which may hold no more than 512 open files
// (as a service may be limited); while the attack's connections are open, a fresh /ping is
// answered within the client's limit and the client can still start and stop the kernel.
TEST_F(AttackTest, PingStaysWithinTheClientsLimitAndTheKernelStillStartsAndStops) {
  const std::vector<Attack> attacks = {
      {"600 idle half-sent requests",
       [](uint16_t port, Held& held) {
         const std::string halfSent = "POST /start HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{";
         for (int i = 0; i < 600; ++i) {
           const int fd = connectWithin(port, kClientLimitMs);
           if (fd < 0) return;  // the helper takes no more connections
           held.add(fd);
           if (!sendAll(fd, halfSent)) return;
         }
       }},
      {"HTTP/2: 8,000 streams opened and reset on one connection",
       [](uint16_t port, Held& held) { http2Flood(port, 1, 8000, true, held); }},
      {"HTTP/2: 8,000 streams opened and reset on each of eight connections",
       [](uint16_t port, Held& held) { http2Flood(port, 8, 8000, true, held); }},
      {"HTTP/2: 8,000 requests on each of eight connections",
       [](uint16_t port, Held& held) { http2Flood(port, 8, 8000, false, held); }},
  };
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.name);
    HelperProcess::Options options;
    options.binary = folder_ / "lumvikHelperService";
    options.fileLimit = 512;
    HelperProcess helper(options);
    KernelPeer peer;
    {
      Held held;
      attack.run(helper.port(), held);
      for (int probe = 0; probe < 3; ++probe) EXPECT_EQ(pingAsTheClient(helper.port()), 200) << "probe " << probe;

      EXPECT_EQ(callAsTheClient(helper.port(), "POST", "/start", startBody(SERVICE_TEST_KERNEL, peer.arg())), "200\n");
      EXPECT_TRUE(peer.waitForConnections(1, kWaitMs));
      EXPECT_EQ(callAsTheClient(helper.port(), "POST", "/stop"), "200\n");
      EXPECT_TRUE(peer.waitAliveCount(0, kWaitMs));
    }
    EXPECT_FALSE(helper.waitExit(0).has_value());
  }
}

}  // namespace
}  // namespace lumvik::test
