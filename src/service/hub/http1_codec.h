#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/http_message.h"

namespace lumvik {

// Limits of the HTTP/1.1 codec. A /start body holds only a path and a port number.
inline constexpr size_t kMaxHeadBytes = 64 * 1024;
inline constexpr size_t kMaxHeaderCount = 100;
inline constexpr size_t kMaxBodyBytes = 64 * 1024;

struct RequestHead {
  std::string method;
  std::string target;
  int minorVersion = 1;
  std::vector<std::pair<std::string, std::string>> headers;
  enum class Body { None, Length, Chunked } body = Body::None;
  uint64_t contentLength = 0;
  bool keepAlive = true;
  bool expectContinue = false;
};

enum class HeadStatus {
  Incomplete,          // more bytes are needed
  Complete,            // `head` and `consumed` are set
  Malformed,           // 400
  TooLarge,            // 431
  UnsupportedVersion,  // 505
};

// Parses a request head (request line and header fields) at the start of `buffer`.
[[nodiscard]] HeadStatus parseRequestHead(std::string_view buffer, RequestHead& head,
                                          size_t& consumed);

// Decodes a request body framed by Content-Length or chunked transfer coding. Keeps at most
// `limit` bytes; a longer body is still consumed so the connection stays in step.
class BodyDecoder {
 public:
  BodyDecoder(const RequestHead& head, size_t limit);

  // Consumes bytes from the front of `input`; returns how many were consumed.
  size_t feed(std::string_view input, std::string& body);

  [[nodiscard]] bool done() const { return state_ == State::Done; }
  // The framing was broken; the connection cannot be read any further.
  [[nodiscard]] bool failed() const { return state_ == State::Failed; }
  [[nodiscard]] bool overflowed() const { return overflowed_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  enum class State { Length, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done, Failed };
  void keep(std::string_view data, std::string& body);
  void fail(std::string message);

  State state_;
  uint64_t remaining_ = 0;
  size_t limit_;
  bool overflowed_ = false;
  std::string error_;
  std::string line_;
};

// Serialises a response head and body; `includeBody` is false for HEAD requests.
[[nodiscard]] std::string serializeResponse(const HttpResponse& response, int minorVersion,
                                            bool close, bool includeBody);

[[nodiscard]] std::string_view reasonPhrase(int status);
[[nodiscard]] std::string httpDate();

}  // namespace lumvik
