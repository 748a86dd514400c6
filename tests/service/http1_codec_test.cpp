/*
 * Tests the HTTP/1 request parser, body decoder and response writer directly on strings, with no
 * socket or helper process. The parser tests check the status, the framing it derives and how many
 * bytes it consumed. The decoder tests build a RequestHead by hand, so they do not depend on the
 * parser. Several cases check where reading stops, since bytes after a message belong to the next
 * one on the same connection.
 */
#include <gtest/gtest.h>

#include "hub/http1_codec.h"

namespace lumvik {
namespace {

TEST(Http1CodecTest, ParsesHeadsAndTheirFraming) {
  struct Case {
    std::string bytes;
    HeadStatus status;
    // The defaults fit a plain HTTP/1.1 GET: no body, and the connection stays open. Rows that
    // expect something else spell it out.
    RequestHead::Body body = RequestHead::Body::None;
    bool keepAlive = true;
  };
  // The rows go from valid heads to broken ones. Bare line feeds and one leading empty line are
  // accepted, and HTTP/1.0 closes unless it asks for keep-alive. Chunked coding together with a
  // length, or two different lengths, is malformed because the end of the body would be ambiguous.
  // The last row has no blank line, yet expects TooLarge and not Incomplete, because its bytes
  // already exceed kMaxHeadBytes.
  const Case cases[] = {
      {"GET /ping HTTP/1.1\r\nHost: x\r\n\r\n", HeadStatus::Complete},
      {"GET /ping HTTP/1.1\nHost: x\n\n", HeadStatus::Complete},
      {"\r\nGET /ping HTTP/1.1\r\n\r\n", HeadStatus::Complete},
      {"GET /ping HTTP/1.1\r\nHost: x\r\n", HeadStatus::Incomplete},
      {"GET /ping HTTP/1.0\r\n\r\n", HeadStatus::Complete, RequestHead::Body::None, false},
      {"GET /ping HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", HeadStatus::Complete},
      {"GET /ping HTTP/1.1\r\nConnection: close\r\n\r\n", HeadStatus::Complete, RequestHead::Body::None, false},
      {"POST /start HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", HeadStatus::Complete, RequestHead::Body::Length},
      {"POST /start HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadStatus::Complete, RequestHead::Body::Chunked},
      {"POST /start HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", HeadStatus::Malformed},
      {"POST /start HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n", HeadStatus::Malformed},
      {"POST /start HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", HeadStatus::Malformed},
      {"POST /start HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::Malformed},
      {"GET /ping HTTP/2.0\r\n\r\n", HeadStatus::UnsupportedVersion},
      {"GET /ping HTTP/0.9\r\n\r\n", HeadStatus::Malformed},
      {"GET /ping\r\n\r\n", HeadStatus::Malformed},
      {"GET  /ping HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
      {"GET /pi ng HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
      {"G\x01T /ping HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
      {"GET /ping HTTP/1.1\r\nBad Name: x\r\n\r\n", HeadStatus::Malformed},
      {"GET /ping HTTP/1.1\r\nNoColon\r\n\r\n", HeadStatus::Malformed},
      {"GET /ping HTTP/1.1\r\n folded: x\r\n\r\n", HeadStatus::Malformed},
      {"GET /ping HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes, 'a'), HeadStatus::TooLarge},
  };
  for (const auto& c : cases) {
    RequestHead head;
    size_t consumed = 0;
    const HeadStatus status = parseRequestHead(c.bytes, head, consumed);
    // The message is cut to 80 characters because one input is longer than kMaxHeadBytes.
    EXPECT_EQ(status, c.status) << c.bytes.substr(0, 80);
    // Framing and keep-alive are compared for complete heads alone; for other rows the expected
    // values are just the defaults.
    if (status == HeadStatus::Complete) {
      EXPECT_EQ(head.body, c.body) << c.bytes;
      EXPECT_EQ(head.keepAlive, c.keepAlive) << c.bytes;
    }
  }
}

TEST(Http1CodecTest, TooManyHeadersAreRefused) {
  std::string bytes = "GET /ping HTTP/1.1\r\n";
  // The loop includes its upper bound, so it writes one header more than kMaxHeaderCount, named
  // X0, X1 and so on.
  for (size_t i = 0; i <= kMaxHeaderCount; ++i) bytes.append("X").append(std::to_string(i)).append(": y\r\n");
  bytes += "\r\n";
  RequestHead head;
  size_t consumed = 0;
  EXPECT_EQ(parseRequestHead(bytes, head, consumed), HeadStatus::TooLarge);
}

TEST(Http1CodecTest, KeepsHeaderValuesAndTarget) {
  RequestHead head;
  size_t consumed = 0;
  const std::string bytes = "POST /start/x?y=1 HTTP/1.1\r\nContent-Type:  application/json \r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n{}";
  ASSERT_EQ(parseRequestHead(bytes, head, consumed), HeadStatus::Complete);
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/start/x?y=1");
  // The spaces around the value, two before and one after, are not part of it.
  EXPECT_EQ(head.headers[0].second, "application/json");
  EXPECT_TRUE(head.expectContinue);
  // The consumed count ends right after the blank line, so the two body bytes are left for a
  // BodyDecoder.
  EXPECT_EQ(bytes.substr(consumed), "{}");
}

TEST(Http1CodecTest, DecodesBodiesInPieces) {
  struct Case {
    RequestHead::Body framing;
    uint64_t length;
    std::string bytes;
    std::string body;
    bool failed;
    // The bytes that must stay unread after the body. In rows that fail, neither this nor the
    // expected body is compared.
    std::string rest;
  };
  // Chunk sizes are hexadecimal, so "A" announces ten bytes. In the second row the chunks of 3 and
  // 2 give "abcde"; the extension and the trailer are consumed without reaching the body, and
  // reading stops before "NEXT". The last row fails because "X" stands where the line end after
  // the chunk's three bytes belongs.
  const Case cases[] = {
      {RequestHead::Body::Length, 5, "hello, next", "hello", false, ", next"},
      {RequestHead::Body::Chunked, 0, "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\nTrailer: x\r\n\r\nNEXT", "abcde", false, "NEXT"},
      {RequestHead::Body::Chunked, 0, "A\r\n0123456789\r\n0\r\n\r\n", "0123456789", false, ""},
      {RequestHead::Body::Chunked, 0, "zz\r\nabc\r\n", "", true, ""},
      {RequestHead::Body::Chunked, 0, "3\r\nabcX\r\n", "abc", true, ""},
  };
  for (const auto& c : cases) {
    RequestHead head;
    head.body = c.framing;
    head.contentLength = c.length;
    BodyDecoder decoder(head, kMaxBodyBytes);
    std::string body;
    size_t at = 0;
    // One byte at a time: the decoder must keep its place across reads.
    while (at < c.bytes.size() && !decoder.done() && !decoder.failed()) {
      // The position moves by what the decoder says it took, which is how the unread rest is found
      // afterwards.
      at += decoder.feed(std::string_view(c.bytes).substr(at, 1), body);
    }
    EXPECT_EQ(decoder.failed(), c.failed) << c.bytes;
    if (!c.failed) {
      EXPECT_TRUE(decoder.done()) << c.bytes;
      EXPECT_EQ(body, c.body);
      EXPECT_EQ(c.bytes.substr(at), c.rest);
    } else {
      EXPECT_TRUE(decoder.error().starts_with("error reading a body from connection: ")) << decoder.error();
    }
  }
}

TEST(Http1CodecTest, KeepsOnlyTheLimitButConsumesTheWholeBody) {
  RequestHead head;
  head.body = RequestHead::Body::Length;
  head.contentLength = 10;
  BodyDecoder decoder(head, 4);
  std::string body;
  // Ten of the fourteen bytes are consumed, so "rest" stays for the next request, though the limit
  // of 4 keeps just "0123". Overflow does not stop the decoder from reaching done.
  EXPECT_EQ(decoder.feed("0123456789rest", body), 10U);
  EXPECT_TRUE(decoder.done());
  EXPECT_TRUE(decoder.overflowed());
  EXPECT_EQ(body, "0123");
}

TEST(Http1CodecTest, SerialisesResponses) {
  const HttpResponse response{405, std::string("text/plain; charset=utf-8"), "HTTP method not allowed"};
  const std::string text = serializeResponse(response, 1, false, true);
  // The content length is that of the text "HTTP method not allowed", 23 bytes.
  EXPECT_TRUE(text.starts_with("HTTP/1.1 405 Method Not Allowed\r\ncontent-type: text/plain; charset=utf-8\r\ncontent-length: 23\r\ndate: "));
  EXPECT_TRUE(text.ends_with(" GMT\r\n\r\nHTTP method not allowed"));
  // The same response for HTTP/1.0, with the connection closing and the body left out, so the text
  // ends at the blank line.
  const std::string head = serializeResponse(response, 0, true, false);
  EXPECT_TRUE(head.starts_with("HTTP/1.0 405"));
  EXPECT_NE(head.find("connection: close\r\n"), std::string::npos);
  EXPECT_TRUE(head.ends_with("\r\n\r\n"));
  // The fixed-width date has 5 characters for the weekday with its comma and space, 12 for the
  // date, 9 for the time and 3 for GMT, each part with its trailing space.
  EXPECT_EQ(httpDate().size(), 29U);
}

}  // namespace
}  // namespace lumvik
