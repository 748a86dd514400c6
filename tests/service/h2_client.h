#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raw_http.h"

namespace lumvik::test {

struct H2Request {
  std::string method;
  std::string path;
  std::string body;
  std::string contentType;  // empty: none
};

// Sends the requests as parallel streams of one cleartext HTTP/2 connection (prior knowledge)
// and returns their replies in the same order; nothing for a stream that got no reply.
[[nodiscard]] std::vector<std::optional<Reply>> h2Exchange(uint16_t port,
                                                           const std::vector<H2Request>& requests);

}  // namespace lumvik::test
