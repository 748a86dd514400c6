#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik::test {

// Raw HTTP/2 frames, for clients that break the rules on purpose.
inline constexpr uint8_t kH2Data = 0;
inline constexpr uint8_t kH2Headers = 1;
inline constexpr uint8_t kH2Reset = 3;
inline constexpr uint8_t kH2Settings = 4;
inline constexpr uint8_t kH2GoAway = 7;
inline constexpr uint8_t kH2EndStream = 0x1;
inline constexpr uint8_t kH2EndHeaders = 0x4;
inline constexpr uint32_t kH2Cancel = 8;

[[nodiscard]] std::string h2Frame(uint8_t type, uint8_t flags, uint32_t stream, std::string_view payload);
// The connection preface and an empty SETTINGS frame.
[[nodiscard]] std::string h2ClientStart();
// A request's HEADERS frame (http scheme, authority "x"); `flags` as sent.
[[nodiscard]] std::string h2Request(uint32_t stream, std::string_view method, std::string_view path,
                                    uint8_t flags = kH2EndHeaders | kH2EndStream);
[[nodiscard]] std::string h2ResetFrame(uint32_t stream, uint32_t code = kH2Cancel);

struct H2Frame {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint32_t stream = 0;
  std::string payload;
};
// The complete frames in `bytes` (the server's side: no preface).
[[nodiscard]] std::vector<H2Frame> h2Frames(std::string_view bytes);

}  // namespace lumvik::test
