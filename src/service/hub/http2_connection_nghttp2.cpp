/*
 * Serves one HTTP/2 connection by passing socket bytes through an nghttp2 session. Received bytes
 * go into feed(), whose callbacks build up a Stream for each request; a complete request is
 * queued, handled on a worker and brought back to the strand by respond(). Outgoing frames leave
 * through flush(), which keeps a single write in flight. Session, streams and counters belong to
 * the strand and have no lock, so worker code must post back before touching them. One watchdog
 * covers the idle, write and stream deadlines and has to be armed again after they change.
 */
#include <nghttp2/nghttp2.h>

#include <asio/bind_executor.hpp>
#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "hub/http1_codec.h"
#include "hub/http2_connection.h"

namespace lumvik {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 16384;
// Announced to the client. It may exceed maxStreamsInProgress, because complete requests past that
// number wait in queue_.
constexpr uint32_t kMaxConcurrentStreams = 100;

// Runs on the connection's strand (the socket's executor); handlers run on the workers.
class Http2Connection : public std::enable_shared_from_this<Http2Connection> {
 public:
  // socket_ is declared before strand_, so the executor is read from the member that now owns the
  // socket.
  Http2Connection(tcp::socket socket, const ConnectionContext& context)
      : socket_(std::move(socket)), strand_(socket_.get_executor()), context_(context) {}

  ~Http2Connection() {
    if (session_ != nullptr) nghttp2_session_del(session_);
  }

  // The session keeps a raw pointer to this object for its callbacks, so the object must not be
  // copied.
  Http2Connection(const Http2Connection&) = delete;
  Http2Connection& operator=(const Http2Connection&) = delete;

  // Runs until the session or the connection ends.
  asio::awaitable<void> run(std::string received) {
    // Must come first: every step after this uses session_.
    if (!startSession()) co_return;
    // Both callbacks hold weak pointers. This object owns the watchdog and shares the closer, so
    // strong ones would form a cycle and keep it alive.
    watchdog_ = std::make_shared<Watchdog>(strand_, [weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->enforceDeadlines();
    });
    // Takes over from the close bound in serveConnection, whose socket has been moved from by now.
    context_.closer->bind([weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->finish();
    });
    becameIdle_ = Clock::now();
    // The session checks the client preface itself, so the bytes already read have to go in before
    // anything new.
    bool more = feed(received);
    while (more && !closed_) {
      flush();
      armWatchdog();
      // Neither reading nor writing is wanted once the session has ended, for example after a
      // GOAWAY with no streams left.
      if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0) break;
      char chunk[kReadChunk];
      asio::error_code error;
      const size_t n = co_await socket_.async_read_some(
          asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, error));
      if (error || n == 0) break;
      more = feed(std::string_view(chunk, n));
    }
    // Requests still being handled are answered before the connection closes.
    readDone_ = true;
    // run() may return with handlers or a write still pending. Each of them holds a shared
    // pointer, so the object outlives the coroutine and the last one closes the socket through
    // maybeFinish().
    flush();
    maybeFinish();
  }

 private:
  // One request and its response, kept in streams_ from the request's HEADERS frame until nghttp2
  // reports the stream closed.
  struct Stream {
    HttpRequest request;
    bool overflowed = false;
    std::string responseBody;
    // Bytes of responseBody already given to the session by readBody().
    size_t sent = 0;
    // The client must finish its part (head, body, taking the response) by then.
    std::optional<Clock::time_point> deadline;
    // Set when the client resets the stream; a handler not yet begun then does nothing.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // True while the id stands in queue_, so closing a stream searches the queue only when needed.
    bool queued = false;
  };

  bool startSession() {
    nghttp2_session_callbacks* callbacks = nullptr;
    if (nghttp2_session_callbacks_new(&callbacks) != 0) return false;
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &onBeginHeaders);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, &onHeader);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &onDataChunk);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &onFrame);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &onStreamClose);
    const int rv = nghttp2_session_server_new(&session_, callbacks, this);
    // The session has its own copy of the callbacks, so this object can go whether or not the
    // session was created.
    nghttp2_session_callbacks_del(callbacks);
    if (rv != 0) return false;
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams}};
    // This only queues the SETTINGS frame; the first flush() in run() sends it.
    return nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, 1) == 0;
  }

  // The callbacks below run inside this call, so streams_ and queue_ may have changed when it
  // returns. None of them pauses the session, so the input is taken whole; a negative result ends
  // reading.
  bool feed(std::string_view data) {
    const auto rv = nghttp2_session_mem_recv(session_, reinterpret_cast<const uint8_t*>(data.data()),
                                             data.size());
    return rv >= 0;
  }

  // pending_ counts too: a stream reset during its handler has left streams_ while the handler
  // still runs.
  [[nodiscard]] bool idle() const { return streams_.empty() && pending_ == 0; }

  // The next deadline: the idle limit while no stream is open, else the earliest stream's.
  void armWatchdog() {
    if (closed_) return;
    std::optional<Clock::time_point> next;
    if (idle()) next = becameIdle_ + context_.limits.idle;
    // With nothing else set, the maximum time point stands in, so min() picks the write deadline.
    // With the default limits, idle since second 0 and a write begun at second 5, the deadlines
    // are 30 and 15, and 15 wins.
    if (writing_) next = std::min(next.value_or(Clock::time_point::max()), writeStarted_ + context_.limits.body);
    for (const auto& [id, stream] : streams_) {
      if (stream.deadline && (!next || *stream.deadline < *next)) next = stream.deadline;
    }
    if (next) {
      watchdog_->expireAt(*next);
    } else {
      // Queued and running requests have no deadline, so a slow handler alone does not set off the
      // watchdog.
      watchdog_->disarm();
    }
  }

  // Resets every stream that is late, and ends a connection idle for too long.
  void enforceDeadlines() {
    if (closed_) return;
    const auto now = Clock::now();
    // A client that takes nothing we send holds the connection no longer than a body.
    if (writing_ && now >= writeStarted_ + context_.limits.body) {
      finish();
      return;
    }
    if (idle() && now >= becameIdle_ + context_.limits.idle) {
      // Queues a GOAWAY. If a write is in flight, maybeFinish() does nothing yet and that write's
      // completion closes the connection.
      nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR);
      readDone_ = true;
      flush();
      maybeFinish();
      return;
    }
    for (auto& [id, stream] : streams_) {
      if (stream.deadline && *stream.deadline <= now) {
        // Cleared so that a second expiry does not reset the same stream again.
        stream.deadline.reset();
        // Only queues the frame. The stream closes, and leaves streams_, when flush() sends it, so
        // this loop does not lose its place in the map.
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_CANCEL);
      }
    }
    flush();
    armWatchdog();
  }

  void maybeFinish() {
    // The last bytes have to leave first; the write's completion calls this again.
    if (closed_ || writing_) return;
    const bool sessionDone =
        nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0;
    if (sessionDone || (readDone_ && pending_ == 0)) finish();
  }

  // May be called repeatedly; only the first call acts. Closing the socket makes a pending read
  // fail, which takes run() out of its loop.
  void finish() {
    if (closed_) return;
    closed_ = true;
    watchdog_->disarm();
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  // Writes whatever the session has queued; on the strand.
  void flush() {
    // outgoing_ must not change during a write. Frames queued meanwhile stay in the session until
    // the completion handler calls flush() again.
    if (writing_ || closed_) return;
    outgoing_.clear();
    for (;;) {
      const uint8_t* data = nullptr;
      const auto n = nghttp2_session_mem_send(session_, &data);
      if (n <= 0) break;
      // Copied because the pointer is valid only until the next nghttp2_session_mem_send call.
      outgoing_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    }
    if (outgoing_.empty()) return;
    writing_ = true;
    writeStarted_ = Clock::now();
    // The shared pointer in the handler keeps the object, and with it outgoing_, alive until the
    // write ends.
    asio::async_write(socket_, asio::buffer(outgoing_),
                      asio::bind_executor(strand_, [self = shared_from_this()](asio::error_code error, size_t) {
                        self->writing_ = false;
                        if (error) {
                          self->finish();
                          return;
                        }
                        self->flush();
                        self->armWatchdog();
                        self->maybeFinish();
                      }));
  }

  // A complete request waits for room among the streams in progress.
  void requestComplete(int32_t streamId) {
    const auto found = streams_.find(streamId);
    if (found == streams_.end()) return;
    Stream& stream = found->second;
    // The client has done its part; time spent in the queue or in a handler is not counted against
    // it.
    stream.deadline.reset();
    if (stream.overflowed) {
      stream.request.bodyReadError = "error reading a body from connection: the body is longer than " +
                                     std::to_string(kMaxBodyBytes) + " bytes";
    }
    stream.queued = true;
    queue_.push_back(streamId);
    startQueued();
  }

  void startQueued() {
    // With a limit of 8 and ten complete requests, two stay queued until respond() lowers
    // pending_.
    while (!closed_ && pending_ < context_.limits.maxStreamsInProgress && !queue_.empty()) {
      const int32_t streamId = queue_.front();
      queue_.pop_front();
      const auto found = streams_.find(streamId);
      if (found == streams_.end()) continue;
      Stream& stream = found->second;
      stream.queued = false;
      // The first running handler marks the whole connection busy; respond() marks it waiting when
      // the last one is back.
      if (pending_++ == 0) context_.ticket->busy();
      // The request is copied because the stream may be reset and erased while the handler runs.
      // The cancel flag is shared for the same reason, and is atomic because the strand sets it
      // while a worker reads it.
      asio::post(context_.workers, [self = shared_from_this(), streamId, request = stream.request,
                                    cancelled = stream.cancelled]() {
        std::optional<HttpResponse> response;
        if (!cancelled->load()) response = self->context_.chain->handle(request);
        // Posted even when the request was cancelled and the response is empty, so that pending_
        // goes down once for each increase.
        asio::post(self->strand_, [self, streamId, response = std::move(response)]() mutable {
          self->respond(streamId, std::move(response));
        });
      });
    }
  }

  void respond(int32_t streamId, std::optional<HttpResponse> response) {
    if (--pending_ == 0) {
      context_.ticket->waiting();
      if (streams_.empty()) becameIdle_ = Clock::now();
    }
    // Comes after the decrement, which made the room; it checks closed_ itself.
    startQueued();
    if (closed_) return;
    const auto found = streams_.find(streamId);
    // The stream may have closed in the meantime, in which case the response is dropped.
    if (found != streams_.end() && response) submitResponse(streamId, found->second, std::move(*response));
    flush();
    armWatchdog();
    maybeFinish();
  }

  void submitResponse(int32_t streamId, Stream& stream, HttpResponse response) {
    // The body moves into the stream because nghttp2 asks for it later, through readBody(), after
    // this function has returned.
    stream.responseBody = std::move(response.body);
    stream.deadline = Clock::now() + context_.limits.body;
    const std::string status = std::to_string(response.status);
    const std::string length = std::to_string(stream.responseBody.size());
    std::vector<nghttp2_nv> headers;
    const auto add = [&](std::string_view name, const std::string& value) {
      // Without the no-copy flags nghttp2 copies names and values, so the local strings need to
      // last only until the submit call. The casts just satisfy its C types.
      headers.push_back(nghttp2_nv{reinterpret_cast<uint8_t*>(const_cast<char*>(name.data())),
                                   reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())),
                                   name.size(), value.size(), NGHTTP2_NV_FLAG_NONE});
    };
    add(":status", status);
    if (response.contentType) add("content-type", *response.contentType);
    add("content-length", length);
    const std::string date = httpDate();
    add("date", date);
    nghttp2_data_provider provider{};
    // Elements of a std::map stay in place while others come and go, so this pointer holds as long
    // as the stream is in streams_.
    provider.source.ptr = &stream;
    provider.read_callback = &readBody;
    const bool isHead = stream.request.method == "HEAD";
    // Without a provider the HEADERS frame ends the stream. For HEAD, content-length still tells
    // the size of the body left out.
    nghttp2_submit_response(session_, streamId, headers.data(), headers.size(),
                            stream.responseBody.empty() || isHead ? nullptr : &provider);
  }

  static Http2Connection& self(void* userData) { return *static_cast<Http2Connection*>(userData); }

  static int onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* userData) {
    // Trailers arrive in HEADERS frames too, but in another category, so they do not start a
    // stream here.
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      Http2Connection& connection = self(userData);
      Stream& stream = connection.streams_[frame->hd.stream_id];
      stream.request.connection = connection.context_.endpoints;
      stream.request.caller = connection.context_.caller;
      stream.deadline = Clock::now() + connection.context_.limits.head;
    }
    return 0;
  }

  static int onHeader(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name,
                      size_t nameLength, const uint8_t* value, size_t valueLength, uint8_t,
                      void* userData) {
    const auto found = self(userData).streams_.find(frame->hd.stream_id);
    if (found == self(userData).streams_.end()) return 0;
    HttpRequest& request = found->second.request;
    const std::string_view key(reinterpret_cast<const char*>(name), nameLength);
    std::string text(reinterpret_cast<const char*>(value), valueLength);
    if (key == ":method") {
      request.method = std::move(text);
    } else if (key == ":path") {
      // Other pseudo-headers, such as :scheme and :authority, are dropped.
      request.target = std::move(text);
    } else if (!key.starts_with(':')) {
      request.headers.emplace_back(key, std::move(text));
    }
    return 0;
  }

  static int onDataChunk(nghttp2_session*, uint8_t, int32_t streamId, const uint8_t* data,
                         size_t length, void* userData) {
    const auto found = self(userData).streams_.find(streamId);
    if (found == self(userData).streams_.end()) return 0;
    Stream& stream = found->second;
    // The inner min keeps the subtraction from wrapping. With 65000 bytes held and 1000 arriving,
    // room is 536: that many are kept and the stream is marked overflowed.
    const size_t room = kMaxBodyBytes - std::min(kMaxBodyBytes, stream.request.body.size());
    if (length > room) stream.overflowed = true;
    stream.request.body.append(reinterpret_cast<const char*>(data), std::min(room, length));
    return 0;
  }

  static int onFrame(nghttp2_session*, const nghttp2_frame* frame, void* userData) {
    Http2Connection& connection = self(userData);
    const bool ends = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    // END_STREAM comes on HEADERS when there is no body, otherwise on the last DATA frame, whose
    // bytes onDataChunk has already stored.
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) && ends) {
      connection.requestComplete(frame->hd.stream_id);
    } else if (frame->hd.type == NGHTTP2_HEADERS) {
      // The head is complete; the body has its own limit.
      const auto found = connection.streams_.find(frame->hd.stream_id);
      if (found != connection.streams_.end()) found->second.deadline = Clock::now() + connection.context_.limits.body;
    }
    return 0;
  }

  static int onStreamClose(nghttp2_session*, int32_t streamId, uint32_t, void* userData) {
    Http2Connection& connection = self(userData);
    const auto found = connection.streams_.find(streamId);
    if (found == connection.streams_.end()) return 0;
    // Also runs when a stream ends normally; its handler is finished by then and the flag has no
    // effect.
    found->second.cancelled->store(true);
    if (found->second.queued) std::erase(connection.queue_, streamId);
    connection.streams_.erase(found);
    // If a handler still runs, idle() is false and respond() sets this time instead.
    if (connection.idle()) connection.becameIdle_ = Clock::now();
    return 0;
  }

  // Called from flush() while frames are gathered. A body of 20000 bytes asked for in pieces of
  // 16384 goes out as 16384 and then 3616, the second one carrying the end mark.
  static ssize_t readBody(nghttp2_session*, int32_t, uint8_t* buffer, size_t length,
                          uint32_t* flags, nghttp2_data_source* source, void*) {
    auto& stream = *static_cast<Stream*>(source->ptr);
    const size_t take = std::min(length, stream.responseBody.size() - stream.sent);
    std::memcpy(buffer, stream.responseBody.data() + stream.sent, take);
    stream.sent += take;
    if (stream.sent == stream.responseBody.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(take);
  }

  tcp::socket socket_;
  asio::any_io_executor strand_;
  // A copy, since handlers may outlive the coroutine that passed the context in.
  ConnectionContext context_;
  std::shared_ptr<Watchdog> watchdog_;
  nghttp2_session* session_ = nullptr;
  std::map<int32_t, Stream> streams_;
  std::deque<int32_t> queue_;  // complete requests waiting for room, oldest first
  std::string outgoing_;
  Clock::time_point becameIdle_;
  Clock::time_point writeStarted_;
  bool writing_ = false;
  bool readDone_ = false;
  bool closed_ = false;
  size_t pending_ = 0;  // handlers posted and not yet answered
};

}  // namespace

bool http2Available() { return true; }

asio::awaitable<void> serveHttp2(tcp::socket socket, std::string received, const ConnectionContext& context) {
  // A shared pointer has to own the object before run() starts, because weak_from_this() and
  // shared_from_this() depend on it.
  auto connection = std::make_shared<Http2Connection>(std::move(socket), context);
  auto session = connection->run(std::move(received));
  co_await std::move(session);
}

}  // namespace lumvik
