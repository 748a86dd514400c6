#include <winsock2.h>

#include "hub/listener.h"

namespace lumvik {

asio::error_code openListenerSocket(asio::ip::tcp::acceptor& acceptor) {
  const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return asio::error_code(::WSAGetLastError(), asio::system_category());
  asio::error_code error;
  acceptor.assign(asio::ip::tcp::v4(), socket, error);
  if (error) ::closesocket(socket);
  return error;
}

// Sockets are kernel handles without a per-process limit that matters here.
size_t socketRoom() { return SIZE_MAX; }

}  // namespace lumvik
