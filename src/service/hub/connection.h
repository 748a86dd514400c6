#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>

#include "hub/http_message.h"
#include "hub/route_chain.h"

namespace lumvik {

// Serves one accepted connection: HTTP/1.1 with persistent connections, or cleartext HTTP/2
// when its first bytes are the HTTP/2 connection preface.
asio::awaitable<void> serveConnection(asio::ip::tcp::socket socket,
                                      std::shared_ptr<const RouteChain> chain,
                                      ConnectionEndpoints endpoints);

inline constexpr std::string_view kHttp2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

}  // namespace lumvik
