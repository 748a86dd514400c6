#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>

#include "hub/connection_limits.h"
#include "hub/connection_table.h"
#include "hub/http_message.h"
#include "hub/route_chain.h"
#include "hub/watchdog.h"

namespace lumvik {

// What the task of one accepted connection is given.
struct ConnectionContext {
  std::shared_ptr<const RouteChain> chain;
  ConnectionEndpoints endpoints;
  ConnectionLimits limits;
  std::shared_ptr<ConnectionTable::Ticket> ticket;
  std::shared_ptr<ConnectionCloser> closer;
  // Where handlers run: the runtime's workers (the socket's own executor is its strand).
  asio::any_io_executor workers;
  // Set when the connection starts: the caller as identified then.
  std::shared_ptr<const CallerIdentity> caller;
};

// Serves one accepted connection: HTTP/1.1 with persistent connections, or cleartext HTTP/2
// when its first bytes are the HTTP/2 connection preface. The socket's executor is the
// connection's strand. The caller is identified first, before any byte is read.
asio::awaitable<void> serveConnection(asio::ip::tcp::socket socket, ConnectionContext context);

inline constexpr std::string_view kHttp2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

}  // namespace lumvik
