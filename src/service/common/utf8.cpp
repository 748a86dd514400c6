/*
 * Checks and repairs UTF-8 through one shared decoder step, sequenceLength. A zero length makes
 * isValidUtf8 fail, while toUtf8Lossy substitutes U+FFFD and carries on.
 */
#include "common/utf8.h"

#include <cstdint>

namespace lumvik {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `at`, or 0 if it is ill-formed there.
size_t sequenceLength(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Lead-specific bounds on the second byte: E0 and F0 exclude overlong forms, ED excludes
    // surrogates, and F4 excludes values above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end is ill-formed; this check also keeps the reads below in bounds.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = sequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string toUtf8Lossy(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = sequenceLength(bytes, at);
    if (length == 0) {
      result += kReplacement;
      // Advances one byte only, so a valid character right after a bad byte survives. A truncated
      // E2 82 becomes two replacements.
      ++at;
    } else {
      result.append(bytes.substr(at, length));
      at += length;
    }
  }
  return result;
}

}  // namespace lumvik
