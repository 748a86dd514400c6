/*
 * Reads a flat JSON object of strings, and writes JSON compactly, by finding runs of bytes that
 * need no treatment and copying each run whole. Both directions share the run scanner and the
 * UTF-8 length check, so they agree on which bytes need a closer look. Parsing moves one cursor
 * forward through the text, and any refusal travels straight out as an empty result, with no
 * partial object to clean up. Writing goes from the object to its members and appends to a single
 * output string, handing other values and invalid UTF-8 to nlohmann's serializer.
 */
#include "common/preferences_json.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace storejson {

namespace {

// Bytes that end a plain run: in a JSON text, the quote, the backslash and the
// control bytes (malformed inside a string); with them, every non-ASCII byte,
// which is checked as UTF-8.
constexpr std::array<bool, 256> kRunEnd = [] {
  std::array<bool, 256> table{};
  // These stop bytes must match those plainWord looks for. 0x7F stays plain, since JSON lets it
  // stand unescaped.
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return table;
}();

// Eight bytes at a time: true when all of them are plain.
bool plainWord(const char* p) {
  std::uint64_t word;
  // The copy avoids an unaligned read; the caller must have eight readable bytes. Byte order is
  // irrelevant because only "some byte matched" is asked.
  std::memcpy(&word, p, sizeof word);
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  // Marks the top bit of a zero byte: a quote XORed with 0x22 gives 0, and 0 - 1 = 0xFF keeps that
  // bit. A borrow can wrongly mark a higher byte, but only above a byte that truly matched, so the
  // zero test stays exact.
  const auto zeroIn = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  const std::uint64_t low = (word - ones * 0x20) & ~word & highs;  // some byte below 0x20
  return ((word & highs) | low | zeroIn(word ^ (ones * '"')) | zeroIn(word ^ (ones * '\\'))) == 0;
}

// The end of the plain run starting at `p`.
const char* runEnd(const char* p, const char* end) {
  while (end - p >= 8 && plainWord(p)) p += 8;
  while (p != end && !kRunEnd[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The length of the well-formed UTF-8 sequence at `p` (whose first byte is not
// ASCII), or 0.
std::size_t utf8Length(const char* p, const char* end) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto avail = static_cast<std::size_t>(end - p);
  const unsigned char b0 = byte(0);
  const auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // gives 0.
    return i < avail && byte(i) >= lo && byte(i) <= hi;
  };
  // 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // After 0xE0 a lower second byte would be an overlong form; after 0xED a higher one would be a
    // surrogate (ED A0 80 would be U+D800).
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // The same guard against overlong forms after 0xF0, while 0xF4 0x8F caps the range at
    // U+10FFFF.
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

bool validUtf8(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const std::size_t length = utf8Length(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

// Expects a code point that is no surrogate and at most 0x10FFFF, which escape ensures. For
// example 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Good for one parse: it keeps pointers into the caller's text, which must outlive it, and a
// failure leaves the cursor where it stopped.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Json> object() {
    skipSpace();
    if (!take('{')) return std::nullopt;
    Json result = Json::object();
    // The underlying map is used directly because its emplace reports whether the key was new.
    auto& members = result.get_ref<Json::object_t&>();
    skipSpace();
    // The empty object is settled here, so inside the loop a key must follow each comma and
    // {"a":"b",} is refused.
    if (!take('}')) {
      for (;;) {
        std::string key, value;
        skipSpace();
        if (!take('"') || !string(key)) return std::nullopt;
        skipSpace();
        if (!take(':')) return std::nullopt;
        skipSpace();
        if (!take('"') || !string(value)) return std::nullopt;
        // A repeated key is left to the general reader's rule.
        if (!members.emplace(std::move(key), Json(std::move(value))).second) return std::nullopt;
        skipSpace();
        if (take('}')) break;
        if (!take(',')) return std::nullopt;
      }
    }
    skipSpace();
    // Only whitespace may follow the closing brace.
    if (p_ != end_) return std::nullopt;
    return result;
  }

 private:
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // The rest of a string after its opening quote.
  bool string(std::string& out) {
    // Each round copies one plain run, then deals with the single byte that stopped it.
    for (;;) {
      const char* run = runEnd(p_, end_);
      out.append(p_, run);
      p_ = run;
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length = utf8Length(p_, end_);
        if (length == 0) return false;
        out.append(p_, length);
        p_ += length;
        continue;
      }
      if (!escape(out)) return false;
    }
  }

  bool escape(std::string& out) {
    ++p_;  // the backslash
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return false;
    }
    auto cp = hex4();
    if (!cp) return false;
    // A low surrogate with no high one before it stands for no character.
    if (*cp >= 0xDC00 && *cp <= 0xDFFF) return false;
    if (*cp >= 0xD800 && *cp <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      const auto low = hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      // Joins the ten low bits of each half: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
    }
    appendUtf8(out, *cp);
    return true;
  }

  std::optional<std::uint32_t> hex4() {
    if (end_ - p_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return std::nullopt;
    }
    return value;
  }

  const char* p_;
  const char* end_;
};

void appendGeneral(std::string& out, const Json& json) {
  // The serializer is built by hand so that it appends to `out`; dump() would return a separate
  // string to copy. It sits in the library's internal namespace, so a library upgrade may affect
  // this call.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(json, false, false, 0);
}

}  // namespace

std::optional<Json> parseStringObject(std::string_view text) { return Reader(text).object(); }

void appendString(std::string& out, std::string_view text) {
  // Checked before anything is appended, so the fallback never follows a half-written string.
  if (!validUtf8(text)) {
    appendGeneral(out, Json(std::string(text)));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    const char* run = runEnd(p, end);
    out.append(p, run);
    p = run;
    // Non-ASCII bytes (valid, as checked) are written as they are.
    while (p != end && static_cast<unsigned char>(*p) >= 0x80) out.push_back(*p++);
    // After non-ASCII bytes the next byte may be plain again, which starts a new run; past this
    // test only a quote, backslash or control byte remains.
    if (p == end || !kRunEnd[static_cast<unsigned char>(*p)]) continue;
    const auto c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.push_back('"');
}

std::string dumpCompact(const Json& json, std::size_t room) {
  std::string out;
  // Only a hint to spare reallocations; the string still grows when the text is longer.
  out.reserve(room);
  if (!json.is_object()) {
    appendGeneral(out, json);
    return out;
  }
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : json.items()) {
    if (!first) out.push_back(',');
    first = false;
    appendString(out, key);
    out.push_back(':');
    if (value.is_string())
      appendString(out, value.get_ref<const std::string&>());
    else
      appendGeneral(out, value);
  }
  out.push_back('}');
  return out;
}

}  // namespace storejson
