// Fuzz target of the kernel line decoder: the bytes a kernel connection receives
// go through framing, UTF-8 checking, trimming, the JSON line parser and the
// result and event readers, as the client reads them.
//
// Checked properties besides "no crash, no hang":
// - the outcome does not depend on how the stream is cut into chunks, nor on
//   whether long lines are held in pieces (no piece larger than a piece and a
//   read);
// - every line handed on is valid UTF-8, trimmed and within the length cap;
// - the line parser agrees with the reference ordered-JSON parser;
// - a decoded result written back reads as the same result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_line_parser.h"
#include "core/line_decoder.h"
#include "core/result_line.h"

namespace {

constexpr std::size_t kCap = 4096;

void check(bool condition) {
  if (!condition) std::abort();
}

void collect(LineDecoder::Item item, std::size_t pieceLimit, std::vector<std::string>& out) {
  if (!item.pieces.empty()) {
    for (const auto& piece : item.pieces) check(piece.size() <= pieceLimit);
    item = LineDecoder::completeLine(std::move(item.pieces));
    if (!item.dropped && item.text.empty()) return;
  }
  out.push_back(item.dropped ? "\x01" + std::to_string(static_cast<int>(item.error)) : std::move(item.text));
}

std::vector<std::string> framed(std::string_view bytes, std::size_t step,
                                std::size_t pieceBytes = static_cast<std::size_t>(-1)) {
  LineDecoder decoder(kCap, pieceBytes);
  std::vector<std::string> out;
  const std::size_t pieceLimit = pieceBytes > kCap ? pieceBytes : pieceBytes + step;
  for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
    for (auto& item : decoder.feed(bytes.substr(pos, step))) collect(std::move(item), pieceLimit, out);
  }
  check(decoder.bufferedBytes() <= kCap);
  // The stream's end ends its last line.
  for (auto& item : decoder.finish()) collect(std::move(item), pieceLimit, out);
  check(decoder.bufferedBytes() == 0);
  return out;
}

void decodeLine(const std::string& line) {
  check(isValidUtf8(line));
  check(!line.empty() && line.size() <= kCap);
  check(trimUnicodeSpace(line) == line);

  Json ours;
  bool oursOk = true;
  try {
    ours = parseJsonLine(line);
  } catch (const JsonReadError&) {
    oursOk = false;
  }
  Json reference;
  bool referenceOk = true;
  try {
    reference = Json::parse(line);
  } catch (const Json::exception&) {
    referenceOk = false;
  }
  // Ours may only refuse more when the nesting is too deep.
  if (oursOk) check(referenceOk && ours == reference);
  if (!oursOk || !ours.is_object()) return;

  try {
    const ActionResult result = decodeResultLine(line);
    check(ActionResult::fromJson(result.toJson()) == result);
    if (result.isEvent() && result.data.is_object()) {
      const CoreEvent event = CoreEvent::fromJson(result.data);
      check(CoreEvent::fromJson(event.toJson()) == event);
    }
  } catch (const JsonReadError&) {
    // An undecodable line is dropped by the client.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a chunk size; the rest is the stream.
  const std::size_t step = 1 + data[0] % 97;
  const std::size_t pieceBytes = 1 + (data[0] >> 4) * 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = framed(bytes, bytes.size() + 1);
  check(framed(bytes, step) == whole);
  check(framed(bytes, step, pieceBytes) == whole);
  for (const auto& line : whole)
    if (line.empty() || line[0] != '\x01') decodeLine(line);
  return 0;
}
