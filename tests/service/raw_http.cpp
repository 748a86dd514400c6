/*
 * A small blocking HTTP/1.1 client that lets tests send arbitrary bytes and look at the parsed
 * replies. Input collects in buffer_, which fill() extends and readReply() consumes one reply at a
 * time, so bytes read beyond one reply stay there for the next call. The free functions build
 * request text, and send() runs a single request on a connection of its own.
 */
#include "raw_http.h"

#include <asio/buffer.hpp>
#include <asio/connect.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/write.hpp>
#include <cctype>
#include <stdexcept>

namespace lumvik::test {

// The lookup is exact and readReply stores names in lower case, so `name` must be lower case too.
std::optional<std::string> Reply::header(const std::string& name) const {
  const auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

RawHttpConnection::RawHttpConnection(uint16_t port) : socket_(context_) {
  socket_.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
}

RawHttpConnection::RawHttpConnection(Adopt socket) : socket_(context_) {
  socket_.assign(asio::ip::tcp::v4(), socket.fd);
}

void RawHttpConnection::sendBytes(const std::string& bytes) {
  // A write error is dropped on purpose of the signature: callers notice a broken connection when
  // the following read yields no reply.
  asio::error_code ignored;
  asio::write(socket_, asio::buffer(bytes), ignored);
}

bool RawHttpConnection::fill() {
  char chunk[8192];
  asio::error_code error;
  const size_t n = socket_.read_some(asio::buffer(chunk), error);
  // End of stream and errors both count as "no more data".
  if (error || n == 0) return false;
  buffer_.append(chunk, n);
  return true;
}

std::optional<Reply> RawHttpConnection::readReply(bool headRequest) {
  for (;;) {
    size_t end = buffer_.find("\r\n\r\n");
    while (end == std::string::npos) {
      if (!fill()) return std::nullopt;
      end = buffer_.find("\r\n\r\n");
    }
    Reply reply;
    const std::string head = buffer_.substr(0, end);
    // Removes the head with its blank line, so buffer_ now begins with the body.
    buffer_.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 " takes nine characters, so "HTTP/1.1 200 OK" gives 200.
    reply.status = std::stoi(statusLine.substr(9, 3));
    while (lineEnd != std::string::npos) {
      const size_t start = lineEnd + 2;
      lineEnd = head.find("\r\n", start);
      const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // A repeated header keeps its last value.
      reply.headers[name] = value;
    }
    if (reply.status == 100) continue;  // interim reply
    // A reply to HEAD may announce a length without sending a body; waiting for those bytes would
    // block. Without the header the body counts as empty.
    const size_t length = headRequest ? 0 : std::stoul(reply.header("content-length").value_or("0"));
    while (buffer_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    reply.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return reply;
  }
}

std::optional<Reply> RawHttpConnection::exchange(const std::string& bytes, bool headRequest) {
  sendBytes(bytes);
  return readReply(headRequest);
}

// Unread bytes in buffer_ mean false at once; otherwise this blocks until the server sends
// something or the connection ends.
bool RawHttpConnection::serverClosed() { return buffer_.empty() && !fill(); }

std::string request(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& contentType, const std::string& extraHeaders) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
  // A POST states its length even when the body is empty.
  if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // Each line in `extraHeaders` must bring its own CRLF, since the one added here is the blank
  // line that ends the head.
  text += extraHeaders + "\r\n" + body;
  return text;
}

std::optional<Reply> send(uint16_t port, const std::string& method, const std::string& target,
                          const std::string& body, const std::string& contentType) {
  RawHttpConnection connection(port);
  return connection.exchange(request(method, target, body, contentType), method == "HEAD");
}

std::string startBody(const std::string& path, const std::string& arg) {
  std::string escaped;
  // Only quotes and backslashes are escaped, and only in `path`: a\b becomes a\\b. `arg` goes in
  // unchanged.
  for (const char c : path) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "{\"path\":\"" + escaped + "\",\"arg\":\"" + arg + "\"}";
}

}  // namespace lumvik::test
