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
constexpr int kRequestTimeout = 408;
constexpr int kVersionNotSupported = 505;

using asio::ip::tcp;

// Appends what the socket has to `buffer`; false at the end of the stream or on an error
// (also when the watchdog cancelled the read).
asio::awaitable<bool> readMore(tcp::socket& socket, std::string& buffer) {
  char chunk[kReadChunk];
  asio::error_code error;
  const size_t n = co_await socket.async_read_some(asio::buffer(chunk),
                                                   asio::redirect_error(asio::use_awaitable, error));
  if (error || n == 0) co_return false;
  buffer.append(chunk, n);
  co_return true;
}

// Sends `data` within the body limit.
asio::awaitable<bool> writeAll(tcp::socket& socket, const std::string& data, Watchdog& watchdog,
                               const ConnectionLimits& limits) {
  watchdog.expireAfter(limits.body);
  asio::error_code error;
  co_await asio::async_write(socket, asio::buffer(data), asio::redirect_error(asio::use_awaitable, error));
  watchdog.disarm();
  co_return !error;
}

// Answers a request that cannot be read and ends the connection.
// (Temporaries stay out of co_await expressions: GCC 12 may destroy them twice.)
asio::awaitable<void> refuseAndClose(tcp::socket& socket, int status, Watchdog& watchdog,
                                     const ConnectionLimits& limits) {
  const HttpResponse response{status, std::nullopt, {}};
  const std::string bytes = serializeResponse(response, 1, true, true);
  co_await writeAll(socket, bytes, watchdog, limits);
  asio::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
}

asio::awaitable<void> serveHttp1(tcp::socket& socket, std::string buffer, const ConnectionContext& context,
                                 Watchdog& watchdog) {
  const ConnectionLimits& limits = context.limits;
  for (;;) {
    // Waiting for a request: the idle limit until its first byte, then the head limit.
    bool headStarted = !buffer.empty();
    watchdog.expireAfter(headStarted ? limits.head : limits.idle);
    RequestHead head;
    size_t consumed = 0;
    HeadStatus status = HeadStatus::Incomplete;
    for (;;) {
      status = parseRequestHead(buffer, head, consumed);
      if (status != HeadStatus::Incomplete) break;
      if (!co_await readMore(socket, buffer)) {
        if (watchdog.expired() && headStarted) co_await refuseAndClose(socket, kRequestTimeout, watchdog, limits);
        co_return;
      }
      if (!headStarted) {
        headStarted = true;
        watchdog.expireAfter(limits.head);
      }
    }
    if (status != HeadStatus::Complete) {
      const int refusal = status == HeadStatus::TooLarge             ? kTooLarge
                          : status == HeadStatus::UnsupportedVersion ? kVersionNotSupported
                                                                     : kBadRequestStatus;
      co_await refuseAndClose(socket, refusal, watchdog, limits);
      co_return;
    }
    buffer.erase(0, consumed);

    HttpRequest request{std::move(head.method), std::move(head.target), std::move(head.headers),
                        {}, std::nullopt, context.endpoints, context.caller};
    bool close = !head.keepAlive;
    if (head.body != RequestHead::Body::None) {
      if (head.expectContinue && head.minorVersion == 1) {
        const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!co_await writeAll(socket, interim, watchdog, limits)) co_return;
      }
      watchdog.expireAfter(limits.body);
      BodyDecoder decoder(head, kMaxBodyBytes);
      for (;;) {
        buffer.erase(0, decoder.feed(buffer, request.body));
        if (decoder.done() || decoder.failed()) break;
        if (!co_await readMore(socket, buffer)) {
          if (watchdog.expired()) co_await refuseAndClose(socket, kRequestTimeout, watchdog, limits);
          co_return;
        }
      }
      if (decoder.failed()) {
        request.bodyReadError = decoder.error();
        close = true;
      } else if (decoder.overflowed()) {
        request.bodyReadError = "error reading a body from connection: the body is longer than " +
                                std::to_string(kMaxBodyBytes) + " bytes";
      }
    }
    watchdog.disarm();

    // The handler runs to its end on this worker thread; meanwhile the connection is not
    // closed for room.
    context.ticket->busy();
    const HttpResponse response = context.chain->handle(request);
    const bool includeBody = request.method != "HEAD";
    const std::string bytes = serializeResponse(response, head.minorVersion, close, includeBody);
    const bool sent = co_await writeAll(socket, bytes, watchdog, limits);
    context.ticket->waiting();
    if (!sent) co_return;
    if (close) {
      asio::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> serveConnection(tcp::socket socket, ConnectionContext context) {
  // Who holds the other end is settled now, before a request can arrive; a connection that was
  // not the client here is never trusted later.
  context.caller = context.chain->identifyCaller(context.endpoints);

  const auto watchdog = std::make_shared<Watchdog>(socket.get_executor(), [&socket] {
    asio::error_code ignored;
    socket.cancel(ignored);
  });
  context.closer->bind([&socket] {
    asio::error_code ignored;
    socket.close(ignored);
  });
  // The socket goes with this frame: whatever is bound at its end is released.
  struct Unbind {
    ConnectionCloser& closer;
    ~Unbind() { closer.bind(nullptr); }
  } unbind{*context.closer};

  // The idle limit until the first byte, then the head limit for the rest of the preface.
  std::string buffer;
  watchdog->expireAfter(context.limits.idle);
  while (buffer.size() < kHttp2Preface.size() && kHttp2Preface.starts_with(buffer)) {
    const bool first = buffer.empty();
    if (!co_await readMore(socket, buffer)) co_return;
    if (first) watchdog->expireAfter(context.limits.head);
  }
  if (http2Available() && buffer.starts_with(kHttp2Preface)) {
    watchdog->disarm();
    auto http2 = serveHttp2(std::move(socket), std::move(buffer), context);
    co_await std::move(http2);
    co_return;
  }
  auto http1 = serveHttp1(socket, std::move(buffer), context, *watchdog);
  co_await std::move(http1);
}

}  // namespace lumvik
