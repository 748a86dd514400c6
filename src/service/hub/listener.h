#pragma once

#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>

namespace lumvik {

// Opens an IPv4 TCP socket for `acceptor` that started programs do not inherit. On Linux it
// also allows binding over connections in TIME_WAIT, as Windows does by default; it never
// allows two listeners on one address.
[[nodiscard]] asio::error_code openListenerSocket(asio::ip::tcp::acceptor& acceptor);

// How many connections the process can hold open besides its other files and handles.
[[nodiscard]] size_t socketRoom();

}  // namespace lumvik
