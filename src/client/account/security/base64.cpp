/*
 * Decodes Base64 text in one pass and gives no result for the first thing that breaks the format.
 * A 256-entry table built at compile time maps each byte to its six-bit value or to a marker, so
 * checking and decoding share one lookup. Full groups of four go through a loop, and a padded last
 * group is handled separately after it.
 */
#include "account/security/base64.h"

#include <array>
#include <cstdint>

namespace {

// Letter values run from 0 to 63, so bit 7 is set in this marker alone. Or-ing several lookups and
// testing 0x80 finds a bad byte with one branch.
constexpr std::uint8_t kInvalid = 0xff;

// Value of each byte in the standard alphabet; kInvalid for any other byte.
constexpr std::array<std::uint8_t, 256> makeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}

constexpr auto kTable = makeTable();

}  // namespace

// One pass that checks and decodes (a configuration of 64 KiB is read on every
// start and update check; the general decoders take two passes or more).
std::optional<QByteArray> decodeBase64Strict(QByteArrayView text) {
  const auto size = text.size();
  if (size == 0 || size % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  // Reading two places from the end is within bounds because the length check leaves at least four
  // characters.
  if (text[size - 1] == '=') padding = text[size - 2] == '=' ? 2 : 1;
  // Eight characters with one "=" give 8 / 4 * 3 - 1 = 5 bytes. The buffer starts uninitialised,
  // and the loop and the tail together write exactly this many bytes.
  QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
  auto* target = reinterpret_cast<std::uint8_t*>(out.data());
  const auto* source = reinterpret_cast<const std::uint8_t*>(text.data());
  const qsizetype full = (padding > 0 ? size - 4 : size);
  qsizetype o = 0;
  for (qsizetype i = 0; i < full; i += 4) {
    const std::uint8_t a = kTable[source[i]], b = kTable[source[i + 1]], c = kTable[source[i + 2]],
                       d = kTable[source[i + 3]];
    // "=" has no table value, so padding anywhere before the last group is refused here too.
    if ((a | b | c | d) & 0x80) return std::nullopt;
    // "TWFu" looks up as 19, 22, 5, 46, which join to 0x4D616E, the bytes of "Man".
    const std::uint32_t n = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
    target[o++] = static_cast<std::uint8_t>(n >> 16);
    target[o++] = static_cast<std::uint8_t>(n >> 8);
    target[o++] = static_cast<std::uint8_t>(n);
  }
  if (padding > 0) {
    const std::uint8_t a = kTable[source[size - 4]], b = kTable[source[size - 3]];
    // With two "=" the third value is taken as 0: "TQ==" gives 19 and 16, n is 0x4D0000, and only
    // the byte 0x4D is written.
    const std::uint8_t c = padding == 1 ? kTable[source[size - 2]] : 0;
    if ((a | b | c) & 0x80) return std::nullopt;
    const std::uint32_t n = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6);
    target[o++] = static_cast<std::uint8_t>(n >> 16);
    if (padding == 1) target[o++] = static_cast<std::uint8_t>(n >> 8);
  }
  return out;
}
