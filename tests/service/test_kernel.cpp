// Plays the kernel program in tests: connects to 127.0.0.1:<port> (its one argument), sends
// "pid <pid>\n", then follows one command per line until the connection ends:
//   err <hex bytes>   writes the bytes to standard error
//   exit <code>       ends with that exit code
// It exits when the connection ends. When it cannot connect it waits, at most a minute, to be
// terminated, so a started program is always there to be stopped.
#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
using Socket = SOCKET;
long processId() { return static_cast<long>(GetCurrentProcessId()); }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
constexpr Socket INVALID_SOCKET = -1;
#define closesocket close
long processId() { return static_cast<long>(getpid()); }
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr auto kUnconnectedLifetime = std::chrono::seconds(60);

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeHex(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

void writeError(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  _setmode(_fileno(stderr), _O_BINARY);  // the bytes as sent, no line-end translation
#endif
  const int port = std::atoi(argv[1]);
  const Socket sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sock == INVALID_SOCKET ||
      ::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::this_thread::sleep_for(kUnconnectedLifetime);
    return 3;
  }
  const std::string hello = "pid " + std::to_string(processId()) + "\n";
  ::send(sock, hello.data(), static_cast<int>(hello.size()), 0);

  std::string buffer;
  char chunk[4096];
  for (;;) {
    const auto n = ::recv(sock, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    for (size_t feed = buffer.find('\n'); feed != std::string::npos; feed = buffer.find('\n')) {
      const std::string line = buffer.substr(0, feed);
      buffer.erase(0, feed + 1);
      if (line.rfind("err ", 0) == 0) {
        writeError(decodeHex(line.substr(4)));
        ::send(sock, "ok\n", 3, 0);
      } else if (line.rfind("exit ", 0) == 0) {
        closesocket(sock);
        return std::atoi(line.c_str() + 5);
      }
    }
  }
  closesocket(sock);
  return 0;
}
