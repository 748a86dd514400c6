/*
 * Builds raw HTTP/2 frames as byte strings and splits received bytes back into frames, keeping no
 * connection state. The request and reset builders fill a payload and leave the 9-byte header to
 * h2Frame; h2Frames reads the same layout.
 */
#include "h2_frames.h"

namespace lumvik::test {

namespace {

// The highest byte goes first: 100 in 3 bytes becomes 00 00 64 in hex. Bits above the requested
// width are dropped.
void appendBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t readBigEndian(std::string_view bytes) {
  uint32_t value = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
  for (const char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
  return value;
}

}  // namespace

std::string h2Frame(uint8_t type, uint8_t flags, uint32_t stream, std::string_view payload) {
  std::string frame;
  appendBigEndian(frame, static_cast<uint32_t>(payload.size()), 3);
  frame += static_cast<char>(type);
  frame += static_cast<char>(flags);
  appendBigEndian(frame, stream, 4);
  frame += payload;
  return frame;
}

std::string h2ClientStart() {
  return std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + h2Frame(kH2Settings, 0, 0, "");
}

std::string h2Request(uint32_t stream, std::string_view method, std::string_view path, uint8_t flags) {
  // HPACK: indexed ":method" GET (2) or POST (3), indexed ":scheme: http" (6), ":path" and
  // ":authority" as literals without indexing on the static table's names (4 and 1).
  std::string block;
  block += static_cast<char>(method == "POST" ? 0x83 : 0x82);
  block += static_cast<char>(0x86);
  block += static_cast<char>(0x04);
  // A single length byte with its top bit clear means plain text, not Huffman coding, and holds at
  // most 126, so paths must not be longer.
  block += static_cast<char>(path.size());
  block += path;
  block += static_cast<char>(0x01);
  block += static_cast<char>(0x01);
  block += 'x';
  return h2Frame(kH2Headers, flags, stream, block);
}

std::string h2ResetFrame(uint32_t stream, uint32_t code) {
  std::string payload;
  appendBigEndian(payload, code, 4);
  return h2Frame(kH2Reset, 0, stream, payload);
}

std::vector<H2Frame> h2Frames(std::string_view bytes) {
  std::vector<H2Frame> frames;
  while (bytes.size() >= 9) {
    const uint32_t length = readBigEndian(bytes.substr(0, 3));
    // An incomplete last frame is left out, so a caller can append more bytes and parse the whole
    // again.
    if (bytes.size() < 9 + length) break;
    H2Frame frame;
    frame.type = static_cast<uint8_t>(bytes[3]);
    frame.flags = static_cast<uint8_t>(bytes[4]);
    frame.stream = readBigEndian(bytes.substr(5, 4)) & 0x7FFFFFFF;
    frame.payload = std::string(bytes.substr(9, length));
    frames.push_back(std::move(frame));
    bytes.remove_prefix(9 + length);
  }
  return frames;
}

}  // namespace lumvik::test
