#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumvik {

// The two ends of a loopback TCP connection, IPv4 addresses in host byte order.
struct ConnectionEndpoints {
  uint32_t localAddress = 0;
  uint16_t localPort = 0;
  uint32_t peerAddress = 0;
  uint16_t peerPort = 0;
};

// Who called on a connection, as identified when the connection was accepted.
class CallerIdentity {
 public:
  virtual ~CallerIdentity() = default;
  // Whether the processes identified then still hold the connection and still run the
  // allowed program.
  [[nodiscard]] virtual bool stillAllowed() const = 0;
};

// A request as the transport hands it to the route chain: HTTP/1.1 and HTTP/2 alike.
struct HttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set when the body could not be read from the connection; `body` is then incomplete.
  std::optional<std::string> bodyReadError;
  ConnectionEndpoints connection;
  // Set only when the connection's caller was the allowed program at accept.
  std::shared_ptr<const CallerIdentity> caller;

  // The first value of the header, names compared without regard to letter case.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::optional<std::string> contentType;
  std::string body;
};

[[nodiscard]] bool headerNameEquals(std::string_view a, std::string_view b);

}  // namespace lumvik
