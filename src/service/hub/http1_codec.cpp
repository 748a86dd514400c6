/*
 * Turns received bytes into HTTP/1 request heads and bodies, and responses into bytes, without
 * touching a socket. A caller repeats parseRequestHead on a growing buffer until the answer is no
 * longer Incomplete, then drops the consumed bytes. If the head announces a body, a BodyDecoder
 * built from that head is fed until it is done or has failed. The framing is settled once, while
 * the head is parsed, and the decoder relies on it. Bytes past the end of a body are left
 * unconsumed, so a following request stays in the buffer.
 */
#include "hub/http1_codec.h"

#include <cctype>
#include <chrono>
#include <cstdio>

namespace lumvik {

namespace {

// Applies separately to each size line, chunk end and trailer line, since line_ is cleared after
// each of them.
constexpr size_t kMaxChunkLine = 4096;

bool isTokenChar(char c) {
  // The cast matters: isalnum is undefined for negative values, which a plain char may hold.
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The comma-separated elements of a header value, trimmed, lower-cased.
std::vector<std::string> listElements(std::string_view value) {
  std::vector<std::string> elements;
  size_t start = 0;
  // A trailing comma puts start at value.size(), where substr still works and gives an empty part.
  // Empty parts are skipped, so "a,,B," gives "a" and "b".
  while (start <= value.size()) {
    const size_t comma = value.find(',', start);
    const std::string_view part =
        trimBlanks(value.substr(start, comma == std::string_view::npos ? value.npos : comma - start));
    if (!part.empty()) {
      std::string lower(part);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      elements.push_back(std::move(lower));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return elements;
}

bool parseDecimal(std::string_view text, uint64_t& value) {
  // Nineteen digits stay below 10^19, which fits in 64 bits, so the sum below cannot overflow.
  // Signs and blanks are refused as non-digits.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Splits off one line ending in LF (an optional CR before it is dropped).
std::optional<std::string_view> takeLine(std::string_view buffer, size_t& at) {
  const size_t feed = buffer.find('\n', at);
  // Without a line feed `at` stays where it was and the partial line is not handed out.
  if (feed == std::string_view::npos) return std::nullopt;
  std::string_view line = buffer.substr(at, feed - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at = feed + 1;
  return line;
}

// Derives the body framing and the persistence of the connection from the parsed headers. It needs
// minorVersion to be set already, because the default for keepAlive depends on it.
HeadStatus applyFraming(RequestHead& head) {
  bool haveLength = false;
  bool chunked = false;
  bool haveTransferEncoding = false;
  std::vector<std::string> connection;
  for (const auto& [name, value] : head.headers) {
    if (headerNameEquals(name, "content-length")) {
      uint64_t length = 0;
      if (!parseDecimal(value, length)) return HeadStatus::Malformed;
      // A repeated length must agree with the first: 5 and 5 pass, 5 and 6 are refused.
      if (haveLength && length != head.contentLength) return HeadStatus::Malformed;
      haveLength = true;
      head.contentLength = length;
    } else if (headerNameEquals(name, "transfer-encoding")) {
      const auto codings = listElements(value);
      haveTransferEncoding = true;
      // Chunked must be the last coding; no other coding is understood.
      if (codings.empty() || codings.back() != "chunked" || codings.size() != 1 || chunked) {
        return HeadStatus::Malformed;
      }
      chunked = true;
    } else if (headerNameEquals(name, "connection")) {
      for (auto& element : listElements(value)) connection.push_back(std::move(element));
    } else if (headerNameEquals(name, "expect")) {
      const auto expectations = listElements(value);
      head.expectContinue = expectations.size() == 1 && expectations.front() == "100-continue";
    }
  }
  // A request framed both ways could be read differently by a proxy in front: refuse it.
  if (haveTransferEncoding && haveLength) return HeadStatus::Malformed;
  // A Content-Length of 0 leaves the body as None, so a caller has nothing to decode.
  if (chunked) {
    head.body = RequestHead::Body::Chunked;
  } else if (haveLength && head.contentLength > 0) {
    head.body = RequestHead::Body::Length;
  }
  const auto has = [&](std::string_view token) {
    for (const auto& element : connection) {
      if (element == token) return true;
    }
    return false;
  };
  // HTTP/1.1 persists unless the client says close; HTTP/1.0 persists only when it asks for
  // keep-alive.
  head.keepAlive = head.minorVersion == 1 ? !has("close") : has("keep-alive");
  return HeadStatus::Complete;
}

}  // namespace

// Starts again from the first byte on each call. `head` and `consumed` are written only on
// Complete, so after Incomplete the caller can append bytes and call again with the same
// arguments.
HeadStatus parseRequestHead(std::string_view buffer, RequestHead& head, size_t& consumed) {
  // Only the first kMaxHeadBytes are searched, so a head that ends beyond them is too large even
  // when all of it has arrived.
  const size_t limit = std::min(buffer.size(), kMaxHeadBytes);
  const std::string_view window = buffer.substr(0, limit);
  size_t at = 0;
  // Empty lines before a request line are tolerated.
  std::optional<std::string_view> line;
  for (;;) {
    line = takeLine(window, at);
    if (!line) return buffer.size() >= kMaxHeadBytes ? HeadStatus::TooLarge : HeadStatus::Incomplete;
    if (!line->empty()) break;
  }

  RequestHead parsed;
  const size_t firstSpace = line->find(' ');
  // "GET /a HTTP/1.1" has its spaces at 3 and 6. With no first space npos is carried over, so one
  // check covers both; a third space ends up in the version and fails its format check.
  const size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line->find(' ', firstSpace + 1);
  if (secondSpace == std::string_view::npos) return HeadStatus::Malformed;
  const std::string_view method = line->substr(0, firstSpace);
  const std::string_view target = line->substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string_view version = line->substr(secondSpace + 1);
  if (!isToken(method) || target.empty()) return HeadStatus::Malformed;
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return HeadStatus::Malformed;
  }
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !std::isdigit(static_cast<unsigned char>(version[5])) ||
      version[6] != '.' || !std::isdigit(static_cast<unsigned char>(version[7]))) {
    return HeadStatus::Malformed;
  }
  // HTTP/2.0 is reported as unsupported, HTTP/0.9 as malformed.
  if (version[5] != '1') return version[5] >= '2' ? HeadStatus::UnsupportedVersion : HeadStatus::Malformed;
  parsed.method = method;
  parsed.target = target;
  // Minor versions above 1 are treated as 1, so HTTP/1.7 is served as HTTP/1.1.
  parsed.minorVersion = version[7] == '0' ? 0 : 1;

  for (;;) {
    line = takeLine(window, at);
    if (!line) return buffer.size() >= kMaxHeadBytes ? HeadStatus::TooLarge : HeadStatus::Incomplete;
    if (line->empty()) break;
    // Checked before a field is stored: 100 fields are accepted and the 101st ends the parse.
    if (parsed.headers.size() >= kMaxHeaderCount) return HeadStatus::TooLarge;
    const size_t colon = line->find(':');
    if (colon == std::string_view::npos) return HeadStatus::Malformed;
    const std::string_view name = line->substr(0, colon);
    const std::string_view value = trimBlanks(line->substr(colon + 1));
    // The name is not trimmed, so a blank before the colon is refused, and so is a continuation
    // line, which begins with a blank.
    if (!isToken(name)) return HeadStatus::Malformed;
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      // A tab inside a value is allowed, and bytes from 0x80 up pass unchanged.
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return HeadStatus::Malformed;
    }
    parsed.headers.emplace_back(name, value);
  }
  const HeadStatus framing = applyFraming(parsed);
  if (framing != HeadStatus::Complete) return framing;
  head = std::move(parsed);
  consumed = at;
  return HeadStatus::Complete;
}

// Expects a head that parseRequestHead completed. For a chunked body remaining_ starts at 0 and is
// set anew from each size line.
BodyDecoder::BodyDecoder(const RequestHead& head, size_t limit)
    : state_(head.body == RequestHead::Body::Chunked  ? State::ChunkSize
             : head.body == RequestHead::Body::Length ? State::Length
                                                      : State::Done),
      remaining_(head.contentLength),
      limit_(limit) {}

// Stores what still fits and records that something was cut. With a limit of 10 and 8 bytes held,
// 5 more bytes leave room for 2: two are appended and overflowed_ is set.
void BodyDecoder::keep(std::string_view data, std::string& body) {
  const size_t room = body.size() < limit_ ? limit_ - body.size() : 0;
  if (data.size() > room) overflowed_ = true;
  body.append(data.substr(0, room));
}

void BodyDecoder::fail(std::string message) {
  state_ = State::Failed;
  error_ = "error reading a body from connection: " + std::move(message);
}

// A state machine that can stop at any byte: remaining_ and line_ carry a half-read chunk or line
// over to the next call. The result is smaller than the input when the body ends or fails inside
// it.
size_t BodyDecoder::feed(std::string_view input, std::string& body) {
  size_t at = 0;
  while (at < input.size() && state_ != State::Done && state_ != State::Failed) {
    switch (state_) {
      case State::Length:
      case State::ChunkData: {
        // The minimum is taken in 64 bits and is at most the input left, so the cast to size_t
        // loses nothing.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, input.size() - at));
        keep(input.substr(at, take), body);
        at += take;
        remaining_ -= take;
        if (remaining_ == 0) state_ = state_ == State::Length ? State::Done : State::ChunkDataEnd;
        break;
      }
      case State::ChunkSize:
      case State::ChunkDataEnd:
      case State::Trailer: {
        const size_t feedAt = input.find('\n', at);
        const size_t end = feedAt == std::string_view::npos ? input.size() : feedAt;
        line_.append(input.substr(at, end - at));
        at = feedAt == std::string_view::npos ? input.size() : feedAt + 1;
        // Tested before the line feed is looked at, so a line that never ends is refused as well.
        if (line_.size() > kMaxChunkLine) {
          fail("chunk line too long");
          break;
        }
        // The partial line waits in line_, and `at` has reached the end of the input, so the loop
        // stops.
        if (feedAt == std::string_view::npos) break;
        std::string_view line = line_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (state_ == State::ChunkDataEnd) {
          if (!line.empty()) {
            fail("invalid chunk end");
            break;
          }
          state_ = State::ChunkSize;
        } else if (state_ == State::Trailer) {
          // Trailer fields are read and dropped; the empty line after them ends the body.
          if (line.empty()) state_ = State::Done;
        } else {
          // Anything after a semicolon is a chunk extension and is ignored: "1a;x=y" means 26
          // bytes.
          const std::string_view size = trimBlanks(line.substr(0, line.find(';')));
          uint64_t value = 0;
          // Fifteen hex digits stay below 2^60, so stoull cannot throw for range; the digit check
          // below rules out its other exception.
          bool valid = !size.empty() && size.size() <= 15;
          for (const char c : size) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) valid = false;
          }
          if (!valid) {
            fail("invalid chunk size line");
            break;
          }
          value = std::stoull(std::string(size), nullptr, 16);
          remaining_ = value;
          state_ = value == 0 ? State::Trailer : State::ChunkData;
        }
        // `line` is a view into line_, so clearing has to wait until the line has been used.
        line_.clear();
        break;
      }
      case State::Done:
      case State::Failed:
        break;
    }
  }
  return at;
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string httpDate() {
  using namespace std::chrono;
  // Day 0 of the system clock, 1 January 1970, was a Thursday, so the table starts there: day 10
  // gives 10 % 7 = 3, a Sunday. The names are fixed English, whatever the locale.
  static constexpr const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  const auto dayNumber = day.time_since_epoch().count();
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kDays[((dayNumber % 7) + 7) % 7], static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string serializeResponse(const HttpResponse& response, int minorVersion, bool close,
                              bool includeBody) {
  std::string out = minorVersion == 0 ? "HTTP/1.0 " : "HTTP/1.1 ";
  out += std::to_string(response.status);
  out += ' ';
  out += reasonPhrase(response.status);
  out += "\r\n";
  if (response.contentType) out += "content-type: " + *response.contentType + "\r\n";
  // Gives the full body size even when the body itself is left out for a HEAD request.
  out += "content-length: " + std::to_string(response.body.size()) + "\r\n";
  if (close) {
    out += "connection: close\r\n";
  } else if (minorVersion == 0) {
    out += "connection: keep-alive\r\n";
  }
  out += "date: " + httpDate() + "\r\n\r\n";
  if (includeBody) out += response.body;
  return out;
}

}  // namespace lumvik
