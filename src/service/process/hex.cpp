/*
 * Turns bytes into lower-case hexadecimal text, high half first, so the byte 0xA5 becomes "a5".
 */
#include "process/sha256.h"

namespace lumvik {

std::string toLowerHex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace lumvik
