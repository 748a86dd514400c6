/*
 * Sends HTTP requests to a running helper and compares status, content type and body with the
 * exact text expected. One table of cases serves two tests: over HTTP/1.1 its rows go one after
 * another through a single connection, over HTTP/2 they run as parallel streams, and expectReply
 * judges both. The remaining tests cover what a table row cannot express, such as broken chunking,
 * oversized bodies, malformed heads and the address the helper listens on.
 */
#include <gtest/gtest.h>

#include "h2_client.h"
#include "helper_fixture.h"
#include "hub/http1_codec.h"
#include "hub/route_chain.h"

namespace lumvik::test {
namespace {

constexpr const char* kDeserialize = "Request body deserialize error: ";

// One request and the reply it must get; replyType and replyBody are compared whole, so a changed
// charset or column number in an error text fails the row.
struct ApiCase {
  const char* fault;
  std::string method;
  std::string target;
  std::string contentType;  // empty: no Content-Type header
  std::string body;
  int status;
  std::string replyType;
  std::string replyBody;  // "<digest>" stands for the built-in digest
};

// An empty computed digest leaves "is: ." in the text, which the rows expect for a path that
// yields no readable program.
std::string refusal(const std::string& computed, const std::string& allowed) {
  return "The SHA256 hash of the program requesting execution is: " + computed +
         ". The helper program only allows execution of applications with the SHA256 hash: " + allowed + ".";
}

class ControlApiTest : public HelperTest {
 protected:
  std::vector<ApiCase> table() const {
    const std::string json = "application/json";
    const std::string text(kTextPlainUtf8);
    const std::string notAllowed(kMethodNotAllowed);
    const std::string unsupported(kUnsupportedContentType);
    const std::string helperBinary = SERVICE_TEST_HELPER;
    // Order matters in the HTTP/1.1 run: /logs comes last, so its empty reply also shows that no
    // earlier row left text in the log. Columns in the JSON errors count the bytes read:
    // {"path":"x"} is 12 long, and the missing arg is noticed at its closing brace, column 12. No
    // row expects a program to start, as each start is refused for its method, type, body, digest
    // or port.
    return {
        {"ping answers the digest", "GET", "/ping", "", "", 200, text, "<digest>"},
        {"only the first segment counts, no query", "GET", "/ping/extra?x=1", "", "", 200, text, "<digest>"},
        {"a target in absolute form is matched by its path", "GET", "http://127.0.0.1/ping/x?y", "", "", 200, text, "<digest>"},
        {"an absolute target without a path is the root", "GET", "http://127.0.0.1:47890?ping", "", "", 405, text, notAllowed},
        {"method before path", "POST", "/ping", "", "", 405, text, notAllowed},
        {"HEAD is not GET", "HEAD", "/ping", "", "", 405, text, ""},
        {"segments are case-sensitive", "GET", "/PING", "", "", 405, text, notAllowed},
        {"no 404 for the root", "GET", "/", "", "", 405, text, notAllowed},
        {"no 404 for unknown paths", "GET", "/other", "", "", 405, text, notAllowed},
        {"PUT is refused", "PUT", "/start", "", "", 405, text, notAllowed},
        {"start needs POST", "GET", "/start", "", "", 405, text, notAllowed},
        {"text body refused whatever it holds", "POST", "/start", "text/plain", startBody(kernel(), "1"), 415, text, unsupported},
        {"wildcard type refused", "POST", "/start", "*/*", "{}", 415, text, unsupported},
        {"suffix type refused", "POST", "/start", "application/vnd.api+json", "{}", 415, text, unsupported},
        {"unparsable type refused", "POST", "/start", "application", "{}", 415, text, unsupported},
        {"charset allowed, body parsed", "POST", "/start", "application/json; charset=utf-8", "{}", 400, text, std::string(kDeserialize) + "missing field `path` at line 1 column 2"},
        {"type case ignored", "POST", "/start", "Application/JSON", "{}", 400, text, std::string(kDeserialize) + "missing field `path` at line 1 column 2"},
        {"no content type means JSON", "POST", "/start", "", "{}", 400, text, std::string(kDeserialize) + "missing field `path` at line 1 column 2"},
        {"empty body", "POST", "/start", json, "", 400, text, std::string(kDeserialize) + "EOF while parsing a value at line 1 column 0"},
        {"missing arg", "POST", "/start", json, R"({"path":"x"})", 400, text, std::string(kDeserialize) + "missing field `arg` at line 1 column 12"},
        {"number for arg", "POST", "/start", json, R"({"path":"x","arg":5})", 400, text, std::string(kDeserialize) + "invalid type: integer `5`, expected a string at line 1 column 19"},
        {"start below its first segment", "POST", "/start/x/y", json, "[]", 400, text, std::string(kDeserialize) + "invalid length 0, expected struct StartParams with 2 elements at line 1 column 2"},
        {"missing program: empty computed digest", "POST", "/start", json, startBody("/nonexistent/lumvikCore", "1"), 200, text, refusal("", digest())},
        {"a path cut short by a NUL is no path", "POST", "/start", json, R"({"path":")" + kernel() + R"(\u0000x","arg":"1"})", 200, text, refusal("", digest())},
        {"a device is no program: not read", "POST", "/start", json, startBody("/dev/zero", "1"), 200, text, refusal("", digest())},
        {"other program: both digests", "POST", "/start", json, startBody(helperBinary, "1"), 200, text, refusal(fileSha256(helperBinary), digest())},
        {"extra members and array form accepted, arg checked", "POST", "/start", json, R"({"arg":"0","x":[{}],"path":")" + kernel() + R"("})", 200, text, std::string(kBadArgumentText)},
        {"arg must be a port", "POST", "/start", json, "[\"" + kernel() + "\",\"99999\"]", 200, text, std::string(kBadArgumentText)},
        {"stop with any body and type", "POST", "/stop", "text/plain", "anything", 200, text, ""},
        {"logs start empty, plain type", "GET", "/logs", "", "", 200, "text/plain", ""},
    };
  }

  // bodySent is false for a HEAD reply, whose body is not compared. The assertion on a missing
  // reply leaves only this function, so the caller goes on with its next row.
  void expectReply(const ApiCase& c, const std::optional<Reply>& reply, bool bodySent = true) const {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->header("content-type").value_or("<none>"), c.replyType);
    if (bodySent) {
      EXPECT_EQ(reply->body, c.replyBody == "<digest>" ? digest() : c.replyBody);
    }
  }
};

TEST_F(ControlApiTest, EveryRouteRefusalAndErrorOverHttp1) {
  // One persistent connection for the whole table.
  RawHttpConnection connection(port());
  for (const auto& c : table()) {
    const bool head = c.method == "HEAD";
    // The reader is told about HEAD because such a reply may announce a length with no body
    // following it; waiting for one would stall the shared connection.
    expectReply(c, connection.exchange(request(c.method, c.target, c.body, c.contentType), head), !head);
  }
}

TEST_F(ControlApiTest, TheSameRepliesOverHttp2WithStreamsInParallel) {
  std::vector<ApiCase> cases;
  std::vector<H2Request> requests;
  for (const auto& c : table()) {
    // No HEAD bodies to compare, and HTTP/2 paths are always in origin form.
    if (c.method == "HEAD" || !c.target.starts_with('/')) continue;
    // Both lists grow together and skip the same rows, so replies[i] below belongs to cases[i],
    // and exists even when the connection fails.
    cases.push_back(c);
    requests.push_back(H2Request{c.method, c.target, c.body, c.contentType});
  }
  const auto replies = h2Exchange(port(), requests);
  for (size_t i = 0; i < cases.size(); ++i) expectReply(cases[i], replies[i]);
}

TEST_F(ControlApiTest, BodiesThatCannotBeReadAreReadErrors) {
  {
    RawHttpConnection connection(port());
    // "zz" is not a hexadecimal chunk size, so where the body ends is unknown and the connection
    // cannot carry another request.
    const auto reply = connection.exchange(
        "POST /start HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\nzz\r\n{}\r\n0\r\n\r\n");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(reply->body, "Request body read error: error reading a body from connection: invalid chunk size line");
    EXPECT_TRUE(connection.serverClosed());
  }
  // Two bytes over the limit. The padding is valid JSON whitespace, so an unenforced limit would
  // give a missing field error, also with status 400; only the start of the text tells the two
  // apart.
  const auto tooLong = send(port(), "POST", "/start", std::string(kMaxBodyBytes, ' ') + "{}", "application/json");
  ASSERT_TRUE(tooLong.has_value());
  EXPECT_EQ(tooLong->status, 400);
  EXPECT_TRUE(tooLong->body.starts_with("Request body read error: ")) << tooLong->body;
  // A long body on a route that ignores it is simply consumed.
  const auto stop = send(port(), "POST", "/stop", std::string(200000, 'x'), "text/plain");
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->status, 200);
}

TEST_F(ControlApiTest, ChunkedBodiesAndExpectContinueAreRead) {
  RawHttpConnection connection(port());
  // The chunks of 3 and 5 bytes join to {"path"}, whose eighth byte is the brace found where a
  // colon belongs. The body follows the head at once, without waiting for 100 Continue, and no
  // content type means JSON.
  const auto reply = connection.exchange(
      "POST /start HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n3\r\n{\"p\r\n5\r\nath\"}\r\n0\r\n\r\n");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, std::string(kDeserialize) + "expected `:` at line 1 column 8");
}

TEST_F(ControlApiTest, MalformedRequestsGetBadRequestAndTheServiceGoesOn) {
  const std::pair<std::string, int> cases[] = {
      {"NOT A REQUEST\r\n\r\n", 400},
      {"GET /ping HTTP/1.1\r\nBad Header\r\n\r\n", 400},
      {"GET /ping HTTP/3.0\r\n\r\n", 505},
      {"GET /ping HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", 431},
  };
  // Each case gets its own connection, since a malformed head leaves no reliable start for a next
  // request.
  for (const auto& [bytes, status] : cases) {
    RawHttpConnection connection(port());
    const auto reply = connection.exchange(bytes);
    ASSERT_TRUE(reply.has_value()) << bytes.substr(0, 40);
    EXPECT_EQ(reply->status, status);
  }
  EXPECT_EQ(send(port(), "GET", "/ping")->body, digest());
}

TEST_F(ControlApiTest, ListensOnIpv4LoopbackOnly) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  asio::error_code error;
  // The error_code overload reports failure instead of throwing. Any error passes, so a machine
  // without IPv6 does too.
  socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v6::loopback(), port()), error);
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace lumvik::test
