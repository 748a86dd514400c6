// Fuzz target of the helper service's HTTP/1.1 request codec: the bytes of a connection go
// through the request head parser and, for a head with a body, the body decoder, as the
// connection reads them.
//
// Checked properties besides "no crash, no hang":
// - a complete head is found again, the same, in exactly the bytes it consumed, and in no
//   shorter prefix;
// - a complete head holds a token method, a target, version 1.0 or 1.1, at most the header cap,
//   and no line break or NUL in a header;
// - the body decoder's outcome does not depend on how the bytes are cut into chunks;
// - the decoder keeps no more than its limit and never consumes more than it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hub/http1_codec.h"

namespace {

using lumvik::BodyDecoder;
using lumvik::HeadStatus;
using lumvik::RequestHead;

constexpr size_t kBodyLimit = 64;

void check(bool condition) {
  if (!condition) std::abort();
}

bool sameHead(const RequestHead& a, const RequestHead& b) {
  return a.method == b.method && a.target == b.target && a.minorVersion == b.minorVersion &&
         a.headers == b.headers && a.body == b.body && a.contentLength == b.contentLength &&
         a.keepAlive == b.keepAlive && a.expectContinue == b.expectContinue;
}

bool isTokenChar(char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void checkHead(const RequestHead& head) {
  check(!head.method.empty());
  for (const char c : head.method) check(isTokenChar(c));
  check(!head.target.empty());
  check(head.minorVersion == 0 || head.minorVersion == 1);
  check(head.headers.size() <= lumvik::kMaxHeaderCount);
  for (const auto& [name, value] : head.headers) {
    check(!name.empty());
    for (const char c : name) check(isTokenChar(c));
    for (const char c : value) check(c != '\r' && c != '\n' && c != '\0');
  }
}

struct Decoded {
  size_t consumed = 0;
  std::string body;
  bool done = false;
  bool failed = false;
  bool overflowed = false;
  std::string error;

  bool operator==(const Decoded&) const = default;
};

// Feeds `bytes` in pieces of `step`, keeping unconsumed bytes as a connection does.
Decoded decodeBody(const RequestHead& head, std::string_view bytes, size_t step) {
  BodyDecoder decoder(head, kBodyLimit);
  Decoded out;
  std::string pending;
  for (size_t pos = 0; pos < bytes.size() && !decoder.done() && !decoder.failed(); pos += step) {
    pending.append(bytes.substr(pos, step));
    const size_t used = decoder.feed(pending, out.body);
    check(used <= pending.size());
    pending.erase(0, used);
    out.consumed += used;
    check(out.body.size() <= kBodyLimit);
  }
  out.done = decoder.done();
  out.failed = decoder.failed();
  out.overflowed = decoder.overflowed();
  out.error = decoder.error();
  check(!(out.done && out.failed));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RequestHead head;
  size_t consumed = 0;
  const HeadStatus status = lumvik::parseRequestHead(bytes, head, consumed);
  if (status != HeadStatus::Complete) return 0;

  check(consumed > 0 && consumed <= bytes.size());
  checkHead(head);
  RequestHead again;
  size_t consumedAgain = 0;
  check(lumvik::parseRequestHead(bytes.substr(0, consumed), again, consumedAgain) == HeadStatus::Complete);
  check(consumedAgain == consumed && sameHead(head, again));
  for (const size_t prefix : {consumed - 1, consumed / 2}) {
    RequestHead shorter;
    size_t shorterConsumed = 0;
    check(lumvik::parseRequestHead(bytes.substr(0, prefix), shorter, shorterConsumed) != HeadStatus::Complete);
  }

  if (head.body == RequestHead::Body::None) return 0;
  const std::string_view rest = bytes.substr(consumed);
  const Decoded whole = decodeBody(head, rest, rest.size() + 1);
  if (head.body == RequestHead::Body::Length) {
    check(whole.done == (head.contentLength <= rest.size()));
    if (whole.done) check(whole.consumed == head.contentLength);
  }
  const size_t step = rest.empty() ? 1 : 1 + static_cast<unsigned char>(rest.front()) % 7;
  check(decodeBody(head, rest, step) == whole);
  check(decodeBody(head, rest, 1) == whole);
  return 0;
}
