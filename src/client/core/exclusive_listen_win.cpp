#include "core/exclusive_listen.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#pragma comment(lib, "ws2_32.lib")

// Qt's server socket does not ask for exclusive use on Windows, where another
// socket could then bind the same port with SO_REUSEADDR; the socket is made
// here with SO_EXCLUSIVEADDRUSE, listening, and handed to the server.
bool listenExclusively(QTcpServer& server) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const SOCKET handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (handle == INVALID_SOCKET) {
    WSACleanup();
    return false;
  }
  const BOOL on = TRUE;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
      ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(handle, SOMAXCONN) != 0 || !server.setSocketDescriptor(static_cast<qintptr>(handle))) {
    closesocket(handle);
    WSACleanup();
    return false;
  }
  // Winsock stays started for the socket, which lives as long as the process.
  return true;
}
