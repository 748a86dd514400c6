#include "hub/connection.h"

#include <asio/buffer.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "hub/http1_codec.h"
#include "hub/http2_connection.h"

namespace lumvik {

namespace {

constexpr size_t kReadChunk = 8192;
constexpr int kTooLarge = 431;
constexpr int kBadRequestStatus = 400;
constexpr int kVersionNotSupported = 505;

using asio::ip::tcp;

// Appends what the socket has to `buffer`; false at the end of the stream or on an error.
asio::awaitable<bool> readMore(tcp::socket& socket, std::string& buffer) {
  char chunk[kReadChunk];
  asio::error_code error;
  const size_t n = co_await socket.async_read_some(asio::buffer(chunk),
                                                   asio::redirect_error(asio::use_awaitable, error));
  if (error || n == 0) co_return false;
  buffer.append(chunk, n);
  co_return true;
}

asio::awaitable<bool> writeAll(tcp::socket& socket, const std::string& data) {
  asio::error_code error;
  co_await asio::async_write(socket, asio::buffer(data), asio::redirect_error(asio::use_awaitable, error));
  co_return !error;
}

// Answers a request that cannot be read and ends the connection.
// (Temporaries stay out of co_await expressions: GCC 12 may destroy them twice.)
asio::awaitable<void> refuseAndClose(tcp::socket& socket, int status) {
  const HttpResponse response{status, std::nullopt, {}};
  const std::string bytes = serializeResponse(response, 1, true, true);
  co_await writeAll(socket, bytes);
  asio::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
}

asio::awaitable<void> serveHttp1(tcp::socket& socket, std::string buffer, const RouteChain& chain,
                                 ConnectionEndpoints endpoints) {
  for (;;) {
    RequestHead head;
    size_t consumed = 0;
    HeadStatus status = HeadStatus::Incomplete;
    for (;;) {
      status = parseRequestHead(buffer, head, consumed);
      if (status != HeadStatus::Incomplete) break;
      if (!co_await readMore(socket, buffer)) co_return;
    }
    if (status != HeadStatus::Complete) {
      const int refusal = status == HeadStatus::TooLarge             ? kTooLarge
                          : status == HeadStatus::UnsupportedVersion ? kVersionNotSupported
                                                                     : kBadRequestStatus;
      co_await refuseAndClose(socket, refusal);
      co_return;
    }
    buffer.erase(0, consumed);

    HttpRequest request{std::move(head.method), std::move(head.target), std::move(head.headers),
                        {}, std::nullopt, endpoints};
    bool close = !head.keepAlive;
    if (head.body != RequestHead::Body::None) {
      if (head.expectContinue && head.minorVersion == 1) {
        const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!co_await writeAll(socket, interim)) co_return;
      }
      BodyDecoder decoder(head, kMaxBodyBytes);
      for (;;) {
        buffer.erase(0, decoder.feed(buffer, request.body));
        if (decoder.done() || decoder.failed()) break;
        if (!co_await readMore(socket, buffer)) co_return;
      }
      if (decoder.failed()) {
        request.bodyReadError = decoder.error();
        close = true;
      } else if (decoder.overflowed()) {
        request.bodyReadError = "error reading a body from connection: the body is longer than " +
                                std::to_string(kMaxBodyBytes) + " bytes";
      }
    }

    // The handler runs to its end on this worker thread.
    const HttpResponse response = chain.handle(request);
    const bool includeBody = request.method != "HEAD";
    const std::string bytes = serializeResponse(response, head.minorVersion, close, includeBody);
    if (!co_await writeAll(socket, bytes)) co_return;
    if (close) {
      asio::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> serveConnection(tcp::socket socket, std::shared_ptr<const RouteChain> chain,
                                      ConnectionEndpoints endpoints) {
  std::string buffer;
  while (buffer.size() < kHttp2Preface.size() && kHttp2Preface.starts_with(buffer)) {
    if (!co_await readMore(socket, buffer)) co_return;
  }
  if (http2Available() && buffer.starts_with(kHttp2Preface)) {
    auto http2 = serveHttp2(std::move(socket), std::move(buffer), std::move(chain), endpoints);
    co_await std::move(http2);
    co_return;
  }
  auto http1 = serveHttp1(socket, std::move(buffer), *chain, endpoints);
  co_await std::move(http1);
}

}  // namespace lumvik
