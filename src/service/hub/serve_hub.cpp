/*
 * Sets up the loopback listener, then accepts connections one at a time on the calling thread and
 * hands each to a coroutine on its own strand. For an accepted socket the order is: read both
 * endpoints, create a closer, get a ticket from the connection table, build the context and spawn
 * serveConnection. Leaving an iteration early destroys the socket, which closes it. The loop has
 * no exit.
 */
#include "hub/serve_hub.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <thread>

#include "common/os_error.h"
#include "hub/connection.h"
#include "hub/listener.h"

namespace lumvik {

namespace {

using asio::ip::tcp;

constexpr int kBacklog = 128;
constexpr auto kAcceptRetryDelay = std::chrono::seconds(1);

[[noreturn]] void failListener(uint16_t port, const asio::error_code& error) {
  failFast("error binding to 127.0.0.1:" + std::to_string(port) +
           ": error creating server listener: " + osErrorText(error.value()));
}

bool isTransientAcceptError(const asio::error_code& error) {
  // These errors concern one connection that died before it was accepted, so the next accept can
  // follow at once.
  return error == asio::error::connection_aborted || error == asio::error::connection_reset ||
         error == asio::error::connection_refused;
}

}  // namespace

void serveHub(asio::io_context& runtime, std::shared_ptr<const RouteChain> chain, uint16_t port,
              const ConnectionLimits& limits) {
  tcp::acceptor acceptor(runtime);
  asio::error_code error = openListenerSocket(acceptor);
  // The error carries through the steps: after a failure the later ones are skipped, and
  // failListener reports the first.
  if (!error) acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
  if (!error) acceptor.listen(kBacklog, error);
  if (error) failListener(port, error);

  const auto table = std::make_shared<ConnectionTable>(limits.maxConnections);
  for (;;) {
    // Each connection lives on a strand of its own; its handlers run on the runtime's workers.
    const asio::any_io_executor strand = asio::make_strand(runtime);
    tcp::socket socket(strand);
    acceptor.accept(socket, error);
    if (error) {
      // Other failures, such as running out of descriptors, could repeat at once; the pause keeps
      // the loop from spinning.
      if (!isTransientAcceptError(error)) std::this_thread::sleep_for(kAcceptRetryDelay);
      continue;
    }
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    asio::error_code localError;
    asio::error_code peerError;
    const tcp::endpoint local = socket.local_endpoint(localError);
    const tcp::endpoint peer = socket.remote_endpoint(peerError);
    // A connection whose ends cannot be read is dropped; the server keeps accepting.
    if (localError || peerError || !local.address().is_v4() || !peer.address().is_v4()) continue;
    const ConnectionEndpoints endpoints{local.address().to_v4().to_uint(), local.port(),
                                        peer.address().to_v4().to_uint(), peer.port()};
    const auto closer = std::make_shared<ConnectionCloser>(strand);
    // The callback shares ownership of the closer, so the closer lives as long as the callback
    // does.
    std::shared_ptr<ConnectionTable::Ticket> ticket = table->admit([closer] { closer->closeSoon(); });
    // Every connection is busy in a handler: this one waits for none of them.
    if (!ticket) continue;
    ConnectionContext context{chain, endpoints, limits, std::move(ticket), closer, runtime.get_executor(), nullptr};
    asio::co_spawn(strand, serveConnection(std::move(socket), std::move(context)), asio::detached);
  }
}

}  // namespace lumvik
