#pragma once

// The panel API as the client calls it: each endpoint's method, encoding and
// members. A request that does not match (another method, another encoding, a
// member that is missing, unknown, of the wrong kind, or sent empty where it
// should be left out) is refused with the panel's error envelope, so a client
// that drifts from the endpoint table is seen at once.

#include <QByteArrayView>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "demo_account.h"
#include "http_server.h"

namespace panel {

enum class Encoding {
  query,  // GET: members in the query
  json,   // POST: a JSON object
  form,   // POST: application/x-www-form-urlencoded
};

enum class Kind {
  text,
  integer,
  // An integer or its decimal text: a value the client passes on as its screens hold it.
  textOrInteger,
};

struct Member {
  std::string_view name;
  Kind kind = Kind::text;
  // Sent only when it has a value; sent empty, it is refused.
  bool optional = false;
};

struct Endpoint {
  std::string_view method;
  std::string_view path;
  Encoding encoding = Encoding::query;
  std::vector<Member> members;
};

[[nodiscard]] const std::vector<Endpoint>& endpoints();
// The endpoint at `path`, or null for paths outside the API table.
[[nodiscard]] const Endpoint* findEndpoint(QByteArrayView path);

struct Refusal {
  int status = 422;
  std::string message;
};

// The request's members as one JSON object (texts for query and form pairs), or
// why the request is refused.
[[nodiscard]] std::variant<Json, Refusal> readMembers(const Endpoint& endpoint, const HttpRequest& request);

}  // namespace panel
