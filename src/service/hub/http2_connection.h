#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "hub/http_message.h"
#include "hub/route_chain.h"

namespace lumvik {

// Whether this build serves cleartext HTTP/2 (it needs nghttp2).
[[nodiscard]] bool http2Available();

// Serves a connection that opened with the HTTP/2 preface; `received` holds the bytes read so
// far, preface included. Streams are handled in parallel on the runtime's workers.
asio::awaitable<void> serveHttp2(asio::ip::tcp::socket socket, std::string received,
                                 std::shared_ptr<const RouteChain> chain,
                                 ConnectionEndpoints endpoints);

}  // namespace lumvik
