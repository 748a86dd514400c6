// A minimal HTTP client for the caller tests, installed as "norvale" beside a helper:
//
//   <program> <port> <method> <target> [<json body>]
//       one request on a fresh connection
//   <program> --fd <fd> <method> <target> [<json body>]
//       one request on the connection inherited as descriptor <fd>
//   <program> --hand-over <port> <next program> <method> <target> [<json body>]
//       connects, asks GET /ping (so the helper has seen this process as the caller), then
//       replaces itself with <next program> --fd, which sends the request on the same connection
//
// Prints the reply's status, a line feed and the body; exit code 0 when a reply came.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "raw_http.h"

namespace {

using lumvik::test::RawHttpConnection;

int printReply(const std::optional<lumvik::test::Reply>& reply) {
  if (!reply) return 1;
  std::cout << reply->status << "\n" << reply->body;
  return 0;
}

std::string requestOf(char** words, int count) {
  const std::string body = count > 2 ? words[2] : "";
  return lumvik::test::request(words[0], words[1], body, body.empty() ? "" : "application/json");
}

int handOver(int argc, char** argv) {
  if (argc < 6) return 2;
  const auto port = static_cast<uint16_t>(std::atoi(argv[2]));
  RawHttpConnection connection(port);
  const auto ping = connection.exchange(lumvik::test::request("GET", "/ping"));
  if (!ping || ping->status != 200) return 1;
  const int fd = connection.nativeHandle();
  ::fcntl(fd, F_SETFD, 0);  // the next program keeps the connection
  const std::string fdText = std::to_string(fd);
  std::vector<char*> next{argv[3], const_cast<char*>("--fd"), const_cast<char*>(fdText.c_str())};
  for (int i = 4; i < argc; ++i) next.push_back(argv[i]);
  next.push_back(nullptr);
  ::execv(argv[3], next.data());
  std::perror("execv");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  try {
    const std::string mode = argv[1];
    if (mode == "--hand-over") return handOver(argc, argv);
    if (mode == "--fd") {
      if (argc < 5) return 2;
      RawHttpConnection connection(RawHttpConnection::Adopt{std::atoi(argv[2])});
      return printReply(connection.exchange(requestOf(argv + 3, argc - 3)));
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    const std::string body = argc > 4 ? argv[4] : "";
    return printReply(lumvik::test::send(port, argv[2], argv[3], body, body.empty() ? "" : "application/json"));
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
