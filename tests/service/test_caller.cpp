// A minimal HTTP client for the caller tests: "<program> <port> <method> <target> [<json body>]"
// prints the reply's status, a line feed and the body; exit code 0 when a reply came.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "raw_http.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  const std::string body = argc > 4 ? argv[4] : "";
  try {
    const auto reply = lumvik::test::send(port, argv[2], argv[3], body, body.empty() ? "" : "application/json");
    if (!reply) return 1;
    std::cout << reply->status << "\n" << reply->body;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
