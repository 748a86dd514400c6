#include "hub/http2_connection.h"

namespace lumvik {

// Builds without nghttp2 answer the HTTP/2 preface as an HTTP/1.1 request (505).
bool http2Available() { return false; }

asio::awaitable<void> serveHttp2(asio::ip::tcp::socket, std::string, const ConnectionContext&) {
  co_return;
}

}  // namespace lumvik
