/*
 * Runs a batch of requests as parallel streams over one blocking socket, with nghttp2 doing the
 * framing. h2Exchange submits everything first, then alternates between flushing output and
 * feeding received bytes to the library, whose callbacks fill a Stream per request and count those
 * that closed. The loop ends when every accepted stream has closed, the connection fails or the
 * time limit passes, and the completed replies are copied out by request index.
 */
#include "h2_client.h"

#include <nghttp2/nghttp2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>

namespace lumvik::test {

namespace {

// A guard against a hang, not a measure: a loaded machine may take long.
constexpr int kTimeoutMs = 120000;

// index is the request's place in the result; body is borrowed from the caller's request, and sent
// counts how much of it has gone to nghttp2.
struct Stream {
  size_t index = 0;
  Reply reply;
  bool done = false;
  const std::string* body = nullptr;
  size_t sent = 0;
};

struct Session {
  int fd = -1;
  std::map<int32_t, Stream*> streams;
  size_t finished = 0;
};

Stream* streamOf(void* user, int32_t id) {
  auto* session = static_cast<Session*>(user);
  const auto found = session->streams.find(id);
  return found == session->streams.end() ? nullptr : found->second;
}

ssize_t sendCallback(nghttp2_session*, const uint8_t* data, size_t length, int, void* user) {
  auto* session = static_cast<Session*>(user);
  // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
  // that would end the test program. A short count is fine, as nghttp2 offers the rest again.
  const ssize_t n = ::send(session->fd, data, length, MSG_NOSIGNAL);
  return n < 0 ? static_cast<ssize_t>(NGHTTP2_ERR_CALLBACK_FAILURE) : n;
}

int headerCallback(nghttp2_session*, const nghttp2_frame* frame, const uint8_t* name, size_t nameLength,
                   const uint8_t* value, size_t valueLength, uint8_t, void* user) {
  Stream* stream = streamOf(user, frame->hd.stream_id);
  if (stream == nullptr) return 0;
  const std::string key(reinterpret_cast<const char*>(name), nameLength);
  const std::string text(reinterpret_cast<const char*>(value), valueLength);
  if (key == ":status") {
    stream->reply.status = std::stoi(text);
  } else {
    stream->reply.headers[key] = text;
  }
  return 0;
}

int dataCallback(nghttp2_session*, uint8_t, int32_t streamId, const uint8_t* data, size_t length, void* user) {
  if (Stream* stream = streamOf(user, streamId)) stream->reply.body.append(reinterpret_cast<const char*>(data), length);
  return 0;
}

int closeCallback(nghttp2_session*, int32_t streamId, uint32_t, void* user) {
  Stream* stream = streamOf(user, streamId);
  // Resets close a stream as well, so finished counts those too; done keeps a stream from being
  // counted twice.
  if (stream != nullptr && !stream->done) {
    stream->done = true;
    ++static_cast<Session*>(user)->finished;
  }
  return 0;
}

ssize_t readBody(nghttp2_session*, int32_t, uint8_t* buffer, size_t length, uint32_t* flags,
                 nghttp2_data_source* source, void*) {
  auto* stream = static_cast<Stream*>(source->ptr);
  // With a body of 40000 bytes and room for 16384, the calls yield 16384, 16384 and 7232, the last
  // one with the EOF flag that ends the stream.
  const size_t take = std::min(length, stream->body->size() - stream->sent);
  std::memcpy(buffer, stream->body->data() + stream->sent, take);
  stream->sent += take;
  if (stream->sent == stream->body->size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(take);
}

// Names are literals; values outlive the submission, which copies both.
nghttp2_nv header(std::string_view name, const std::string& value) {
  return nghttp2_nv{reinterpret_cast<uint8_t*>(const_cast<char*>(name.data())),
                    reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())), name.size(),
                    value.size(), NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

std::vector<std::optional<Reply>> h2Exchange(uint16_t port, const std::vector<H2Request>& requests) {
  Session state;
  state.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<std::optional<Reply>> replies(requests.size());
  if (::connect(state.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(state.fd);
    return replies;
  }

  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_send_callback(callbacks, sendCallback);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, headerCallback);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, dataCallback);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, closeCallback);
  nghttp2_session* session = nullptr;
  nghttp2_session_client_new(&session, callbacks, &state);
  // The session has its own copy of the callbacks, so the set can be freed here.
  nghttp2_session_callbacks_del(callbacks);
  nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, nullptr, 0);

  const std::string scheme = "http";
  const std::string authority = "127.0.0.1";
  std::vector<std::unique_ptr<Stream>> streams;
  for (size_t i = 0; i < requests.size(); ++i) {
    const auto& request = requests[i];
    // Held by pointer because nghttp2 and the stream map keep the raw address while this vector
    // grows.
    streams.push_back(std::make_unique<Stream>());
    Stream* stream = streams.back().get();
    stream->index = i;
    stream->body = &request.body;
    std::vector<nghttp2_nv> headers{header(":method", request.method), header(":scheme", scheme),
                                    header(":authority", authority), header(":path", request.path)};
    if (!request.contentType.empty()) headers.push_back(header("content-type", request.contentType));
    nghttp2_data_provider provider{};
    provider.source.ptr = stream;
    provider.read_callback = readBody;
    // An empty body passes no provider, so the request ends with its headers and readBody never
    // runs for it.
    const int32_t id = nghttp2_submit_request(session, nullptr, headers.data(), headers.size(),
                                              request.body.empty() ? nullptr : &provider, nullptr);
    // A refused submission has a negative id; left out of the map, it is not waited for and its
    // reply stays empty.
    if (id > 0) state.streams[id] = stream;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (state.finished < state.streams.size() && std::chrono::steady_clock::now() < deadline) {
    // Flushed on each pass, since processing input may queue settings acknowledgements and window
    // updates that the server needs before it sends more.
    if (nghttp2_session_send(session) != 0) break;
    pollfd entry{state.fd, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    uint8_t buffer[16384];
    const ssize_t n = ::recv(state.fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    if (nghttp2_session_mem_recv(session, buffer, static_cast<size_t>(n)) < 0) break;
  }
  for (const auto& stream : streams) {
    // A stream that was reset before its headers is done with status 0 and yields no reply.
    if (stream->done && stream->reply.status != 0) replies[stream->index] = stream->reply;
  }
  nghttp2_session_del(session);
  ::close(state.fd);
  return replies;
}

}  // namespace lumvik::test
