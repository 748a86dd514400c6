#pragma once

#include <asio/io_context.hpp>
#include <cstdint>
#include <memory>

#include "hub/connection_limits.h"
#include "hub/route_chain.h"

namespace lumvik {

// Listens on 127.0.0.1:`port` (47890 in the shipped helper; IPv4 only, backlog 128) and runs the
// accept loop on the calling thread for the life of the process; each connection is served by a
// task on `runtime`, within `limits`. A listener that cannot be set up is fatal.
void serveHub(asio::io_context& runtime, std::shared_ptr<const RouteChain> chain, uint16_t port,
              const ConnectionLimits& limits);

}  // namespace lumvik
