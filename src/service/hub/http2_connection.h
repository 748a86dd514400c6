#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "hub/connection.h"

namespace lumvik {

// Whether this build serves cleartext HTTP/2 (it needs nghttp2).
[[nodiscard]] bool http2Available();

// Serves a connection that opened with the HTTP/2 preface; `received` holds the bytes read so
// far, preface included. Streams are handled in parallel on the runtime's workers, at most
// `maxStreamsInProgress` of them at once; a stream that the client resets before its handler
// begins is dropped. A stream whose head or body is late is reset, and a connection without
// streams is closed after the idle limit.
asio::awaitable<void> serveHttp2(asio::ip::tcp::socket socket, std::string received,
                                 const ConnectionContext& context);

}  // namespace lumvik
