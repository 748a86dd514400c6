// The smoke test's client, installed as norvale.exe beside the helper under Wine:
//   norvale.exe <helper port> <kernel path>
// Checks that a device path is refused; asks the helper to start the test kernel, which connects back here; makes the kernel write a
// line to its error output and finds it in /logs; stops the kernel and sees its connection end.
// Prints "SMOKE OK" and exits 0 when every step worked.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kWaitMs = 20000;

// A status of 0 means that no usable reply came, so callers can compare with 200 and need no
// separate error path.
struct Reply {
  int status = 0;
  std::string body;
};

// On success the caller owns the socket and must close it; on failure it is closed here.
SOCKET connectTo(unsigned short port) {
  SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(sock);
    return INVALID_SOCKET;
  }
  return sock;
}

// Sends one request on a fresh connection. Connection: close asks the server to end the connection
// after replying, so reading until recv returns nothing collects the whole reply without parsing a
// length.
Reply request(unsigned short port, const std::string& method, const std::string& path, const std::string& body) {
  Reply reply;
  SOCKET sock = connectTo(port);
  if (sock == INVALID_SOCKET) return reply;
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!body.empty()) text += "Content-Type: application/json\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  ::send(sock, text.data(), static_cast<int>(text.size()), 0);
  std::string received;
  char chunk[4096];
  for (;;) {
    const int n = ::recv(sock, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
  }
  ::closesocket(sock);
  const size_t end = received.find("\r\n\r\n");
  // In "HTTP/1.1 200" the status starts at index 9 and takes three digits, so fewer than 12 bytes
  // cannot hold it.
  if (received.size() < 12 || end == std::string::npos) return reply;
  reply.status = std::atoi(received.substr(9, 3).c_str());
  reply.body = received.substr(end + 4);
  return reply;
}

// Also true for a listener with a waiting connection and for a connection the peer has ended, and
// main relies on both. The timeout is split into seconds and microseconds: 20000 ms becomes 20 s
// and 0 µs. Winsock ignores the first argument of select.
bool readable(SOCKET sock, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(sock, &set);
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return ::select(0, &set, nullptr, nullptr, &timeout) > 0;
}

// Takes one byte at a time so that nothing after the line feed is lost to a later read. A timeout
// or a closed connection also ends the line, and whatever was read so far is returned. The wait
// applies to each byte, not to the whole line.
std::string readLine(SOCKET sock) {
  std::string line;
  char c = 0;
  while (readable(sock, kWaitMs) && ::recv(sock, &c, 1, 0) == 1 && c != '\n') line += c;
  return line;
}

// Windows paths are full of backslashes, which JSON would read as escapes: C:\k.exe must be sent
// as C:\\k.exe.
std::string jsonEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

int failed(const std::string& step) {
  std::printf("SMOKE FAILED: %s\n", step.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return failed("usage: norvale.exe <helper port> <kernel path>");
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  const auto port = static_cast<unsigned short>(std::atoi(argv[1]));
  const std::string kernel = argv[2];

  // The listener must exist before the helper is asked to start the kernel, because the kernel
  // connects as soon as it runs.
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // The port in address is still 0, so the system picks a free one; getsockname then writes the
  // chosen port back into address.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return failed("listen for the kernel");
  }
  const std::string kernelPort = std::to_string(ntohs(address.sin_port));

  const Reply ping = request(port, "GET", "/ping", "");
  std::printf("ping: %d %s\n", ping.status, ping.body.c_str());
  if (ping.status != 200 || ping.body.size() != 64) return failed("ping");

  // A device is no program: it is refused as unreadable instead of being read.
  const Reply device = request(port, "POST", "/start", "{\"path\":\"\\\\\\\\.\\\\NUL\",\"arg\":\"" + kernelPort + "\"}");
  std::printf("start NUL: %d %s\n", device.status, device.body.c_str());
  // A refusal also comes with status 200, so the body has to be checked. The empty place between
  // the colon and the full stop is where the hash would stand.
  if (device.status != 200 || !device.body.starts_with("The SHA256 hash of the program requesting execution is: . ")) {
    return failed("a device was taken for a program");
  }

  const Reply started = request(port, "POST", "/start",
                                "{\"path\":\"" + jsonEscaped(kernel) + "\",\"arg\":\"" + kernelPort + "\"}");
  std::printf("start: %d %s\n", started.status, started.body.c_str());
  // An empty body is the sign of success; with status 200 alone, a refusal would pass as a start.
  if (started.status != 200 || !started.body.empty()) return failed("start");

  // Waiting here first puts a limit on the step, as accept by itself would block for as long as no
  // kernel connects.
  if (!readable(listener, kWaitMs)) return failed("the kernel did not connect");
  SOCKET kernelSocket = ::accept(listener, nullptr, nullptr);
  std::printf("kernel: %s\n", readLine(kernelSocket).c_str());
  const std::string command = "err 736d6f6b65206c696e650d0a\n";  // "smoke line\r\n"
  ::send(kernelSocket, command.data(), static_cast<int>(command.size()), 0);
  // The test kernel answers ok after it has written and flushed the bytes, so the line is on its
  // way to the helper from here on.
  if (readLine(kernelSocket) != "ok") return failed("the kernel did not write");

  bool logged = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // The helper may store the line a little after the kernel's ok, so /logs is polled every 50 ms
  // until the deadline. The expected text has lost the carriage return that was sent.
  while (!logged && std::chrono::steady_clock::now() < deadline) {
    const Reply logs = request(port, "GET", "/logs", "");
    logged = logs.status == 200 && logs.body == "smoke line\n";
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!logged) return failed("the error output did not reach /logs");

  const Reply stopped = request(port, "POST", "/stop", "");
  std::printf("stop: %d %s\n", stopped.status, stopped.body.c_str());
  if (stopped.status != 200 || !stopped.body.empty()) return failed("stop");
  char byte = 0;
  // A result of 0 or an error both count as the end of the connection; a received byte would mean
  // the kernel is still talking.
  if (!readable(kernelSocket, kWaitMs) || ::recv(kernelSocket, &byte, 1, 0) > 0) {
    return failed("the kernel was not terminated");
  }
  std::printf("SMOKE OK\n");
  return 0;
}
