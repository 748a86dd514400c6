#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace lumvik::test {

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  [[nodiscard]] std::optional<std::string> header(const std::string& name) const;
};

// One HTTP/1.1 connection to 127.0.0.1 that sends raw request bytes and reads replies.
class RawHttpConnection {
 public:
  explicit RawHttpConnection(uint16_t port);
  // Takes over a connected socket.
  struct Adopt {
    int fd;
  };
  explicit RawHttpConnection(Adopt socket);

  // The socket, for handing it on.
  [[nodiscard]] int nativeHandle() { return socket_.native_handle(); }

  void sendBytes(const std::string& bytes);
  // The next reply, or nothing if the connection ended first.
  [[nodiscard]] std::optional<Reply> readReply(bool headRequest = false);
  [[nodiscard]] std::optional<Reply> exchange(const std::string& bytes, bool headRequest = false);
  // Whether the server closed the connection (reads the end of the stream).
  [[nodiscard]] bool serverClosed();

 private:
  bool fill();
  asio::io_context context_;
  asio::ip::tcp::socket socket_;
  std::string buffer_;
};

// A request with content-length framing; `contentType` empty means no Content-Type header.
[[nodiscard]] std::string request(const std::string& method, const std::string& target,
                                  const std::string& body = {}, const std::string& contentType = {},
                                  const std::string& extraHeaders = {});

// One request on a fresh connection.
[[nodiscard]] std::optional<Reply> send(uint16_t port, const std::string& method,
                                        const std::string& target, const std::string& body = {},
                                        const std::string& contentType = {});

// The JSON body of a start request.
[[nodiscard]] std::string startBody(const std::string& path, const std::string& arg);

}  // namespace lumvik::test
