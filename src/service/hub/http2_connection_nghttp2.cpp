#include <nghttp2/nghttp2.h>

#include <asio/bind_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cstring>
#include <map>

#include "hub/http1_codec.h"
#include "hub/http2_connection.h"

namespace lumvik {

namespace {

using asio::ip::tcp;

constexpr size_t kReadChunk = 16384;
constexpr uint32_t kMaxConcurrentStreams = 100;

class Http2Connection : public std::enable_shared_from_this<Http2Connection> {
 public:
  Http2Connection(tcp::socket socket, std::shared_ptr<const RouteChain> chain,
                  ConnectionEndpoints endpoints)
      : socket_(std::move(socket)),
        strand_(asio::make_strand(socket_.get_executor())),
        chain_(std::move(chain)),
        endpoints_(endpoints) {}

  ~Http2Connection() {
    if (session_ != nullptr) nghttp2_session_del(session_);
  }

  Http2Connection(const Http2Connection&) = delete;
  Http2Connection& operator=(const Http2Connection&) = delete;

  [[nodiscard]] const asio::strand<tcp::socket::executor_type>& strand() const { return strand_; }

  // Runs on the strand until the session or the connection ends.
  asio::awaitable<void> run(std::string received) {
    if (!startSession()) co_return;
    bool more = feed(received);
    while (more) {
      flush();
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
    flush();
    maybeFinish();
  }

 private:
  struct Stream {
    HttpRequest request;
    bool overflowed = false;
    std::string responseBody;
    size_t sent = 0;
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
    nghttp2_session_callbacks_del(callbacks);
    if (rv != 0) return false;
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams}};
    return nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, 1) == 0;
  }

  bool feed(std::string_view data) {
    const auto rv = nghttp2_session_mem_recv(session_, reinterpret_cast<const uint8_t*>(data.data()),
                                             data.size());
    return rv >= 0;
  }

  void maybeFinish() {
    if (closed_ || writing_) return;
    const bool sessionDone =
        nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0;
    if (sessionDone || (readDone_ && pending_ == 0)) finish();
  }

  void finish() {
    closed_ = true;
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  // Writes whatever the session has queued; on the strand.
  void flush() {
    if (writing_ || closed_) return;
    outgoing_.clear();
    for (;;) {
      const uint8_t* data = nullptr;
      const auto n = nghttp2_session_mem_send(session_, &data);
      if (n <= 0) break;
      outgoing_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    }
    if (outgoing_.empty()) return;
    writing_ = true;
    asio::async_write(socket_, asio::buffer(outgoing_),
                      asio::bind_executor(strand_, [self = shared_from_this()](asio::error_code error, size_t) {
                        self->writing_ = false;
                        if (error) {
                          self->finish();
                          return;
                        }
                        self->flush();
                        self->maybeFinish();
                      }));
  }

  // A complete request goes to a worker; its response comes back to the strand.
  void dispatch(int32_t streamId) {
    const auto found = streams_.find(streamId);
    if (found == streams_.end()) return;
    Stream& stream = found->second;
    if (stream.overflowed) {
      stream.request.bodyReadError = "error reading a body from connection: the body is longer than " +
                                     std::to_string(kMaxBodyBytes) + " bytes";
    }
    ++pending_;
    asio::post(socket_.get_executor(), [self = shared_from_this(), streamId,
                                        request = stream.request]() {
      HttpResponse response = self->chain_->handle(request);
      asio::post(self->strand_, [self, streamId, response = std::move(response)]() mutable {
        self->respond(streamId, std::move(response));
      });
    });
  }

  void respond(int32_t streamId, HttpResponse response) {
    --pending_;
    if (closed_) return;
    const auto found = streams_.find(streamId);
    if (found == streams_.end()) return;
    Stream& stream = found->second;
    stream.responseBody = std::move(response.body);
    const std::string status = std::to_string(response.status);
    const std::string length = std::to_string(stream.responseBody.size());
    std::vector<nghttp2_nv> headers;
    const auto add = [&](std::string_view name, const std::string& value) {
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
    provider.source.ptr = &stream;
    provider.read_callback = &readBody;
    const bool isHead = stream.request.method == "HEAD";
    nghttp2_submit_response(session_, streamId, headers.data(), headers.size(),
                            stream.responseBody.empty() || isHead ? nullptr : &provider);
    flush();
    maybeFinish();
  }

  static Http2Connection& self(void* userData) { return *static_cast<Http2Connection*>(userData); }

  static int onBeginHeaders(nghttp2_session*, const nghttp2_frame* frame, void* userData) {
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      Stream& stream = self(userData).streams_[frame->hd.stream_id];
      stream.request.connection = self(userData).endpoints_;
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
    const size_t room = kMaxBodyBytes - std::min(kMaxBodyBytes, stream.request.body.size());
    if (length > room) stream.overflowed = true;
    stream.request.body.append(reinterpret_cast<const char*>(data), std::min(room, length));
    return 0;
  }

  static int onFrame(nghttp2_session*, const nghttp2_frame* frame, void* userData) {
    const bool ends = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) && ends) {
      self(userData).dispatch(frame->hd.stream_id);
    }
    return 0;
  }

  static int onStreamClose(nghttp2_session*, int32_t streamId, uint32_t, void* userData) {
    self(userData).streams_.erase(streamId);
    return 0;
  }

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
  asio::strand<tcp::socket::executor_type> strand_;
  std::shared_ptr<const RouteChain> chain_;
  ConnectionEndpoints endpoints_;
  nghttp2_session* session_ = nullptr;
  std::map<int32_t, Stream> streams_;
  std::string outgoing_;
  bool writing_ = false;
  bool readDone_ = false;
  bool closed_ = false;
  size_t pending_ = 0;
};

}  // namespace

bool http2Available() { return true; }

asio::awaitable<void> serveHttp2(tcp::socket socket, std::string received,
                                 std::shared_ptr<const RouteChain> chain,
                                 ConnectionEndpoints endpoints) {
  auto connection = std::make_shared<Http2Connection>(std::move(socket), std::move(chain), endpoints);
  // The session lives on its strand; this task waits for it to end.
  auto session = asio::co_spawn(connection->strand(), connection->run(std::move(received)),
                               asio::use_awaitable);
  co_await std::move(session);
}

}  // namespace lumvik
