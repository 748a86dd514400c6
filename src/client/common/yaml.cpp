/*
 * Turns a JSON object into block-style YAML text by walking the tree once and appending to a
 * single output string passed by reference. The map and list writers put down the indentation and
 * the "key:" or "-", then hand over to the value writer, which adds what follows up to the line
 * break and calls them back for nested collections, two columns deeper. Keys stay plain unless a
 * reader could misread them; text values are double-quoted or go into a literal block. Both
 * choices rest on the same scan for characters that must not appear raw.
 */
#include "common/yaml.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int kIndent = 2;

// `count` must not be negative: the cast would turn it into a huge length.
void spaces(std::string& out, int count) { out.append(static_cast<std::size_t>(count), ' '); }

// Length of a character at `i` that must not appear raw in YAML (a control
// character, DEL, a C1 control, U+2028, U+2029, U+FEFF, U+FFFE, U+FFFF), else 0.
// `allowLineBreak` lets "\n" pass.
std::size_t unsafeAt(std::string_view s, std::size_t i, bool allowLineBreak) {
  const auto c = static_cast<unsigned char>(s[i]);
  // Decided before the control-character test below, which would otherwise catch the break even
  // where a literal block may hold it.
  if (c == '\n') return allowLineBreak ? 0 : 1;
  if (c < 0x20 || c == 0x7F) return 1;
  // The size check comes first so that a sequence cut off at the end of the text is not read past;
  // its lead byte then counts as harmless and 0 is returned.
  if (c == 0xC2 && i + 1 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (d >= 0x80 && d <= 0x9F) return 2;
  }
  if ((c == 0xE2 || c == 0xEF) && i + 2 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    const auto e = static_cast<unsigned char>(s[i + 2]);
    if (c == 0xE2 && d == 0x80 && (e == 0xA8 || e == 0xA9)) return 3;
    if (c == 0xEF && d == 0xBB && e == 0xBF) return 3;
    if (c == 0xEF && d == 0xBF && (e == 0xBE || e == 0xBF)) return 3;
  }
  return 0;
}

bool hasUnsafe(std::string_view s, bool allowLineBreak) {
  // Stepping by single bytes is enough: in valid UTF-8 a continuation byte lies in 0x80 to 0xBF,
  // so it can't be mistaken for a control character or for the lead bytes 0xC2, 0xE2 and 0xEF.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (unsafeAt(s, i, allowLineBreak) != 0) return true;
  return false;
}

// The code point of a UTF-8 sequence of `len` bytes at `i`.
unsigned codePoint(std::string_view s, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (len == 1) return b(0);
  if (len == 2) return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  // Lengths run from 1 to 3, as unsafeAt returns them. For U+2028 the bytes E2 80 A8 give 0x2000 |
  // 0 | 0x28 = 0x2028.
  return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
}

void appendEscape(std::string& out, unsigned cp) {
  switch (cp) {
    case 0x00: out += "\\0"; return;
    case 0x07: out += "\\a"; return;
    case 0x08: out += "\\b"; return;
    case 0x09: out += "\\t"; return;
    case 0x0A: out += "\\n"; return;
    case 0x0B: out += "\\v"; return;
    case 0x0C: out += "\\f"; return;
    case 0x0D: out += "\\r"; return;
    case 0x1B: out += "\\e"; return;
    default: break;
  }
  std::array<char, 8> buffer{};
  if (cp <= 0xFF)
    std::snprintf(buffer.data(), buffer.size(), "\\x%02X", cp);
  else
    std::snprintf(buffer.data(), buffer.size(), "\\u%04X", cp);
  out += buffer.data();
}

// Line breaks and tabs are escaped too, so the result stays on one line and needs no indentation,
// whatever the text holds.
void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (const auto len = unsafeAt(s, i, false); len != 0) {
      appendEscape(out, codePoint(s, i, len));
      i += len;
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
    ++i;
  }
  out += '"';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A text that the core schema of a reader takes for a number.
bool looksLikeNumber(std::string_view s) {
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return true;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const auto rest = s.substr(i);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  // Only an unsigned text can be hexadecimal or octal here: "0x1F" is a number, while "-0x1F"
  // falls through to the decimal scan, which stops at the "x" and gives false.
  if (i == 0 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o')) {
    for (std::size_t k = 2; k < s.size(); ++k) {
      const char c = s[k];
      const bool ok = s[1] == 'o' ? (c >= '0' && c <= '7')
                                  : (isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
      if (!ok) return false;
    }
    return true;
  }
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits on either side of the point count together, so "1." and ".5" are numbers but "." and
  // "-" are not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
    // An exponent without digits, as in "1e", leaves the text a plain word.
    if (exponent == 0) return false;
  }
  return i == s.size();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Errs towards quoting: quotes never change a key, whereas a plain key misread as a boolean,
// number, comment or marker would.
bool keyNeedsQuotes(std::string_view key) {
  if (key.empty() || hasUnsafe(key, false)) return true;
  static constexpr std::array<std::string_view, 14> reserved{
      "true", "True", "TRUE", "false", "False", "FALSE", "null", "Null", "NULL", "~", "?", ":", "-", "<<"};
  for (const auto word : reserved)
    if (key == word) return true;
  if (isBlank(key.front()) || isBlank(key.back())) return true;
  if (std::string_view("{}[]>,&*#|@%!'\"`").find(key.front()) != std::string_view::npos) return true;
  if (looksLikeNumber(key)) return true;
  // These three open a list item, a complex key or a value only when a blank follows: "- a" is
  // quoted, "-a" stays plain.
  if (key.size() >= 2 && (key[0] == '-' || key[0] == '?' || key[0] == ':') && isBlank(key[1])) return true;
  if (key.starts_with("---") || key.starts_with("...")) return true;
  if (key.back() == ':') return true;
  // Inside a plain key, a colon before a blank would end it and "#" after a blank would start a
  // comment; "a:b" and "a#b" stay plain.
  for (std::size_t i = 0; i + 1 < key.size(); ++i) {
    if (key[i] == ':' && isBlank(key[i + 1])) return true;
    if (isBlank(key[i]) && key[i + 1] == '#') return true;
  }
  return false;
}

void appendKey(std::string& out, const std::string& key) {
  if (keyNeedsQuotes(key))
    appendQuoted(out, key);
  else
    out += key;
}

// A multi-line text goes into a literal block when every character can stand
// there raw and at least one line has content; the rest is double-quoted.
bool fitsLiteralBlock(std::string_view s) {
  if (s.find('\n') == std::string_view::npos) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A tab may stand raw in a literal block, though unsafeAt reports it.
    if (s[i] == '\t') continue;
    if (unsafeAt(s, i, true) != 0) return false;
  }
  return s.find_first_not_of('\n') != std::string_view::npos;
}

// Header and lines of a literal block whose key or dash stands at `lineIndent`.
void appendLiteralBlock(std::string& out, std::string_view s, int lineIndent) {
  // The caller must have checked fitsLiteralBlock: it guarantees a character other than a line
  // break, so neither this search nor the one for the first content line comes back empty-handed.
  const auto end = s.find_last_not_of('\n');
  const auto body = s.substr(0, end + 1);
  const auto trailingBreaks = s.size() - body.size();
  out += '|';
  // Without an indicator a reader takes the indentation from the first line
  // with content; one that starts with a blank would shift it.
  if (s[s.find_first_not_of('\n')] == ' ') out += std::to_string(kIndent);
  // "-" drops the final break, no sign keeps one and "+" keeps them all: "a\nb" gets "|-", "a\n"
  // gets "|" and "a\n\n" gets "|+".
  if (trailingBreaks == 0)
    out += '-';
  else if (trailingBreaks > 1)
    out += '+';
  out += '\n';
  std::size_t start = 0;
  while (start <= body.size()) {
    auto stop = body.find('\n', start);
    if (stop == std::string_view::npos) stop = body.size();
    const auto line = body.substr(start, stop - start);
    // Empty lines get no indentation; a reader still takes them as line breaks of the text.
    if (!line.empty()) {
      spaces(out, lineIndent + kIndent);
      out += line;
    }
    out += '\n';
    start = stop + 1;
  }
  // The last body line has already written the first trailing break, so "a\n\n" needs one more
  // here.
  if (trailingBreaks > 1) out.append(trailingBreaks - 1, '\n');
}

void appendNumber(std::string& out, const Json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // JSON has no form for NaN or infinity and dump() would write null, so both are spelled the
    // YAML way first.
    if (std::isnan(d)) {
      out += ".nan";
      return;
    }
    if (std::isinf(d)) {
      out += d < 0 ? "-.inf" : ".inf";
      return;
    }
  }
  out += value.dump();
}

void writeMap(const Json& map, int indent, std::string& out);
void writeList(const Json& list, int indent, std::string& out);

// Writes `value` after a "key:" or "-" that stands at `lineIndent`, up to and
// including the line break.
void writeValue(const Json& value, int lineIndent, std::string& out, bool listItem) {
  const auto nested = [&](const Json& collection, bool isMap) {
    if (listItem) {
      // The first line shares the dash's line: "- key: ..." or "- - ...".
      std::string block;
      isMap ? writeMap(collection, lineIndent + kIndent, block) : writeList(collection, lineIndent + kIndent, block);
      out += ' ';
      // The block is written at full depth, then its first indentation is skipped because "- "
      // already fills those columns. At `lineIndent` 0, "  a: 1\n  b: 2\n" is appended from offset
      // 2 and gives "- a: 1\n  b: 2\n". The collection must not be empty: an empty block would
      // make the offset out of range.
      out.append(block, static_cast<std::size_t>(lineIndent + kIndent));
    } else {
      out += '\n';
      isMap ? writeMap(collection, lineIndent + kIndent, out) : writeList(collection, lineIndent + kIndent, out);
    }
  };
  switch (value.type()) {
    case Json::value_t::object:
      // An empty collection has no lines to show its type, and a bare "key:" would be read back as
      // null.
      if (value.empty()) {
        out += " {}\n";
      } else {
        nested(value, true);
      }
      return;
    case Json::value_t::array:
      if (value.empty()) {
        out += " []\n";
      } else {
        nested(value, false);
      }
      return;
    case Json::value_t::binary: {
      // Bytes become a list of numbers and take the array path, which also covers empty data.
      Json bytes = Json::array();
      for (const auto byte : value.get_binary()) bytes.push_back(byte);
      writeValue(bytes, lineIndent, out, listItem);
      return;
    }
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      out += ' ';
      if (fitsLiteralBlock(text)) {
        appendLiteralBlock(out, text, lineIndent);
        // The literal block has ended its own last line; the shared line break below would add one
        // to a text kept with "|+".
        return;
      }
      appendQuoted(out, text);
      break;
    }
    case Json::value_t::boolean:
      out += value.get<bool>() ? " true" : " false";
      break;
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += " null";
      break;
    default:
      out += ' ';
      appendNumber(out, value);
      break;
  }
  out += '\n';
}

void writeMap(const Json& map, int indent, std::string& out) {
  for (const auto& [key, value] : map.items()) {
    spaces(out, indent);
    appendKey(out, key);
    out += ':';
    writeValue(value, indent, out, false);
  }
}

void writeList(const Json& list, int indent, std::string& out) {
  for (const auto& item : list) {
    spaces(out, indent);
    out += '-';
    // The dash's own column is passed on, so nested content lines up two columns to its right.
    writeValue(item, indent, out, true);
  }
}

}  // namespace

std::string Yaml::encode(const Json& map) const {
  if (!map.is_object()) throw std::invalid_argument("a YAML document must be written from a map with text keys");
  // Without entries writeMap would produce no text at all, which a reader takes for null rather
  // than a map.
  if (map.empty()) return "{}\n";
  std::string out;
  writeMap(map, 0, out);
  return out;
}

Yaml& yaml() {
  // Built at the first call and shared from then on; encode keeps its working state in locals, so
  // calls don't affect one another.
  static Yaml instance;
  return instance;
}
