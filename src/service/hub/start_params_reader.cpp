/*
 * Parses a JSON body into StartParams, or into an error text that ends with line and column.
 * readStartParams runs one Reader, whose index_ moves forward through the body as its methods peek
 * at bytes and eat them. readStruct accepts an object with path and arg or a two-element list, and
 * unknown fields are skipped. Failures are thrown as JsonError: syntax errors carry a position
 * from the start, shape errors get theirs in fixPosition. readStartParams catches them, so its
 * callers see a variant.
 */
#include "hub/start_params_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/utf8.h"

namespace lumvik {

namespace {

constexpr std::string_view kStruct = "struct StartParams";
constexpr std::string_view kString = "a string";
constexpr std::string_view kTwoElements = "struct StartParams with 2 elements";

// A reader error; `positioned` is false for errors about the value's shape, which take the
// reader's position at the moment they leave the value being read.
struct JsonError {
  std::string message;
  bool positioned = false;
  size_t line = 0;
  size_t column = 0;

  [[nodiscard]] std::string text() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
};

enum class Field { Path, Arg, Other };

std::string debugQuoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '\0': quoted += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          quoted += "\\u{";
          if (byte >= 0x10) quoted += kHex[byte >> 4];
          quoted += kHex[byte & 0x0F];
          quoted += '}';
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// Writes a double without an exponent and with at least one decimal: 1e2 gives "100.0". The buffer
// holds the longest such text, under 330 characters for values near the smallest double.
std::string floatText(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Encodes one code point in one to four bytes: 0x20AC takes the third branch and gives E2 82 AC.
// No surrogate arrives here, since parseEscape has refused or combined them.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// True for the bytes that end a plain run inside a string. Bytes from 0x80 up do not; parseString
// checks UTF-8 later, on the whole text.
bool needsStringScan(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Holds a view of the body, which must outlive it. One instance reads one document, and the
// strings it returns are copies.
class Reader {
 public:
  explicit Reader(std::string_view input) : input_(input) {}

  StartParams readDocument() {
    StartParams params = readStruct();
    // Blanks may follow the value, but another byte, even a NUL, fails here because the optional
    // is then set.
    if (parseWhitespace()) throw peekError("trailing characters");
    return params;
  }

 private:
  // ---- positions and errors ----

  [[nodiscard]] JsonError errorAt(size_t index, std::string message) const {
    JsonError error{std::move(message), true, 1, 0};
    for (size_t i = 0; i < index; ++i) {
      if (input_[i] == '\n') {
        ++error.line;
        error.column = 0;
      } else {
        ++error.column;
      }
    }
    return error;
  }
  // At the last byte read.
  [[nodiscard]] JsonError error(std::string message) const { return errorAt(index_, std::move(message)); }
  // At the next byte, not yet read.
  [[nodiscard]] JsonError peekError(std::string message) const {
    // The min keeps errors at the end of input on the last byte instead of running past it.
    return errorAt(std::min(index_ + 1, input_.size()), std::move(message));
  }
  [[nodiscard]] JsonError fixPosition(JsonError shapeError) const {
    return shapeError.positioned ? shapeError : error(std::move(shapeError.message));
  }
  static JsonError shapeError(std::string message) { return JsonError{std::move(message)}; }

  // ---- bytes ----

  [[nodiscard]] std::optional<unsigned char> peek() const {
    if (index_ >= input_.size()) return std::nullopt;
    return static_cast<unsigned char>(input_[index_]);
  }
  // Returns 0 at the end of input, the same as for a NUL byte. That is enough for tests against
  // printable characters; where the two must differ, peek is used.
  [[nodiscard]] unsigned char peekOrNull() const { return peek().value_or(0); }
  // Checks no bound, so a peek must have shown a byte first.
  void eat() { ++index_; }
  std::optional<unsigned char> next() {
    auto c = peek();
    if (c) ++index_;
    return c;
  }
  std::optional<unsigned char> parseWhitespace() {
    for (;;) {
      const auto c = peek();
      if (!c || (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r')) return c;
      eat();
    }
  }

  // ---- the record ----

  StartParams readStruct() {
    const auto c = parseWhitespace();
    if (!c) throw peekError("EOF while parsing a value");
    std::optional<StartParams> value;
    std::optional<JsonError> failure;
    if (*c == '[' || *c == '{') {
      eat();
      try {
        value = *c == '[' ? readSequence() : readMap();
      } catch (const JsonError& e) {
        failure = e;
      }
      // The end of the list or object is read in every case, and its own error comes second.
      try {
        if (*c == '[') {
          endSequence();
        } else {
          endMap();
        }
      } catch (const JsonError& e) {
        if (!failure) failure = e;
      }
    } else {
      failure = invalidType(kStruct);
    }
    if (failure) throw fixPosition(*failure);
    return *value;
  }

  // Takes the elements by position, path then arg, and stops after the second. A third one is left
  // for endSequence, which reports trailing characters.
  StartParams readSequence() {
    bool first = true;
    auto path = nextElement(first);
    if (!path) throw shapeError("invalid length 0, expected " + std::string(kTwoElements));
    auto arg = nextElement(first);
    if (!arg) throw shapeError("invalid length 1, expected " + std::string(kTwoElements));
    return StartParams{std::move(*path), std::move(*arg)};
  }

  // Moves to the next entry of a list (`close` is `]`) or an object (`}`): its first byte, or
  // nothing at the end.
  std::optional<unsigned char> nextEntry(bool& first, unsigned char close) {
    const bool list = close == ']';
    auto c = parseWhitespace();
    if (!c) throw peekError(list ? "EOF while parsing a list" : "EOF while parsing an object");
    if (*c == close) return std::nullopt;
    // A comma separates entries once a first one has been read; in "[," it is returned as the
    // entry's first byte and fails in the caller.
    if (*c == ',' && !first) {
      eat();
      c = parseWhitespace();
    } else if (first) {
      first = false;
    } else {
      throw peekError(list ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    if (!c) throw peekError("EOF while parsing a value");
    if (*c == close) throw peekError("trailing comma");
    return c;
  }

  std::optional<std::string> nextElement(bool& first) {
    if (!nextEntry(first, ']')) return std::nullopt;
    return readString();
  }

  void endSequence() {
    const auto c = parseWhitespace();
    if (!c) throw peekError("EOF while parsing a list");
    if (*c == ']') {
      eat();
      return;
    }
    if (*c == ',') {
      eat();
      const auto after = parseWhitespace();
      throw peekError(after && *after == ']' ? "trailing comma" : "trailing characters");
    }
    throw peekError("trailing characters");
  }

  StartParams readMap() {
    bool first = true;
    std::optional<std::string> path;
    std::optional<std::string> arg;
    while (const auto field = nextKey(first)) {
      switch (*field) {
        case Field::Path:
          // The duplicate is refused before its value is read, so that value is not checked.
          if (path) throw shapeError("duplicate field `path`");
          parseColon();
          path = readString();
          break;
        case Field::Arg:
          if (arg) throw shapeError("duplicate field `arg`");
          parseColon();
          arg = readString();
          break;
        // Unknown fields may repeat, but the syntax of their values is still checked.
        case Field::Other:
          parseColon();
          ignoreValue();
          break;
      }
    }
    if (!path) throw shapeError("missing field `path`");
    if (!arg) throw shapeError("missing field `arg`");
    return StartParams{std::move(*path), std::move(*arg)};
  }

  std::optional<Field> nextKey(bool& first) {
    const auto c = nextEntry(first, '}');
    if (!c) return std::nullopt;
    if (*c != '"') throw peekError("key must be a string");
    eat();
    const std::string key = parseString();
    if (key == "path") return Field::Path;
    if (key == "arg") return Field::Arg;
    return Field::Other;
  }

  void parseColon() {
    const auto c = parseWhitespace();
    if (!c) throw peekError("EOF while parsing an object");
    if (*c != ':') throw peekError("expected `:`");
    eat();
  }

  void endMap() {
    const auto c = parseWhitespace();
    if (!c) throw peekError("EOF while parsing an object");
    if (*c == '}') {
      eat();
      return;
    }
    throw peekError(*c == ',' ? "trailing comma" : "trailing characters");
  }

  // ---- strings ----

  std::string readString() {
    const auto c = parseWhitespace();
    if (!c) throw peekError("EOF while parsing a value");
    // A wrong type is placed at the value itself, not after the enclosing object: {"path":12}
    // reports column 10, where 12 ends.
    if (*c != '"') throw fixPosition(invalidType(kString));
    eat();
    return parseString();
  }

  // After the opening quote: the decoded text, which must be UTF-8.
  std::string parseString() {
    std::string text;
    // Marks the start of the plain bytes not yet copied. An escape or the closing quote flushes
    // them, so plain text is appended in blocks, not byte by byte.
    size_t start = index_;
    for (;;) {
      while (index_ < input_.size() && !needsStringScan(static_cast<unsigned char>(input_[index_]))) {
        ++index_;
      }
      if (index_ == input_.size()) throw error("EOF while parsing a string");
      const char c = input_[index_];
      if (c == '"') {
        text.append(input_.substr(start, index_ - start));
        ++index_;
        // Checked on the decoded text as a whole, since multi-byte sequences are copied from the
        // body unexamined.
        if (!isValidUtf8(text)) throw error("invalid unicode code point");
        return text;
      }
      if (c == '\\') {
        text.append(input_.substr(start, index_ - start));
        ++index_;
        parseEscape(text);
        start = index_;
        continue;
      }
      ++index_;
      throw error("control character (\\u0000-\\u001F) found while parsing a string");
    }
  }

  unsigned char nextOrEofInString() {
    const auto c = next();
    if (!c) throw error("EOF while parsing a string");
    return *c;
  }

  uint32_t decodeHexEscape() {
    if (index_ + 4 > input_.size()) {
      index_ = input_.size();
      throw error("EOF while parsing a string");
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = input_[index_++];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        throw error("invalid escape");
      }
      // The most significant digit comes first: "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233.
      value = value * 16 + digit;
    }
    return value;
  }

  void parseEscape(std::string& text) {
    switch (nextOrEofInString()) {
      case '"': text += '"'; return;
      case '\\': text += '\\'; return;
      case '/': text += '/'; return;
      case 'b': text += '\b'; return;
      case 'f': text += '\f'; return;
      case 'n': text += '\n'; return;
      case 'r': text += '\r'; return;
      case 't': text += '\t'; return;
      case 'u': break;
      default: throw error("invalid escape");
    }
    const uint32_t first = decodeHexEscape();
    if (first >= 0xDC00 && first <= 0xDFFF) throw error("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) {
      appendUtf8(text, first);
      return;
    }
    if (!peek()) throw error("EOF while parsing a string");
    if (peekOrNull() != '\\') throw error("unexpected end of hex escape");
    eat();
    if (!peek()) throw error("EOF while parsing a string");
    if (peekOrNull() != 'u') throw error("unexpected end of hex escape");
    eat();
    const uint32_t second = decodeHexEscape();
    if (second < 0xDC00 || second > 0xDFFF) throw error("lone leading surrogate in hex escape");
    // Each half gives ten bits: D83D and DE00 give (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
    appendUtf8(text, (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000);
  }

  // ---- values of the wrong kind ----

  void parseIdent(std::string_view rest) {
    for (const char expected : rest) {
      const auto c = next();
      if (!c) throw error("EOF while parsing a value");
      if (*c != static_cast<unsigned char>(expected)) throw error("expected ident");
    }
  }

  // Reads the digits of a number (after its sign); true when it has a fraction or
  // an exponent. `eofMessage` is the error for a number that never starts.
  bool scanNumber(const char* eofMessage) {
    const auto first = next();
    if (!first) throw error(eofMessage);
    bool isFloat = false;
    if (*first == '0') {
      // A leading zero must stand alone, so "01" fails at its second digit.
      if (peekOrNull() >= '0' && peekOrNull() <= '9') throw peekError("invalid number");
    } else if (*first >= '1' && *first <= '9') {
      while (peekOrNull() >= '0' && peekOrNull() <= '9') eat();
    } else {
      throw error("invalid number");
    }
    if (peekOrNull() == '.') {
      isFloat = true;
      eat();
      bool digits = false;
      while (peekOrNull() >= '0' && peekOrNull() <= '9') {
        eat();
        digits = true;
      }
      if (!digits) throw peekError("invalid number");
    }
    if (peekOrNull() == 'e' || peekOrNull() == 'E') {
      isFloat = true;
      eat();
      if (peekOrNull() == '+' || peekOrNull() == '-') eat();
      const auto digit = next();
      if (!digit || *digit < '0' || *digit > '9') throw error("invalid number");
      while (peekOrNull() >= '0' && peekOrNull() <= '9') eat();
    }
    return isFloat;
  }

  // Reads a number (after its sign) and describes it as the reader does.
  std::string describeNumber(bool positive) {
    // A minus has been eaten already, so the text starts one byte back to include it.
    const size_t start = index_ - (positive ? 0 : 1);
    const bool isFloat = scanNumber("EOF while parsing a value");
    const std::string text(input_.substr(start, index_ - start));
    if (!isFloat) {
      if (positive) {
        uint64_t value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec == std::errc()) return "integer `" + text + "`";
      } else {
        int64_t value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // -0 is not described as an integer: it falls through and becomes floating point `-0.0`.
        // Integers out of range do the same, so 18446744073709551616 becomes
        // `18446744073709551616.0`.
        if (result.ec == std::errc() && value != 0) return "integer `" + text + "`";
      }
    }
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value)) throw error("number out of range");
    return "floating point `" + floatText(value) + "`";
  }

  // Reads a scalar of the wrong type in order to name it, so the position lies at its end. A list
  // or object is not entered, and the position is that of the byte before its bracket. A syntax
  // error inside the value is thrown and replaces the type error.
  JsonError invalidType(std::string_view expected) {
    std::string unexpected;
    switch (peekOrNull()) {
      case 'n': eat(); parseIdent("ull"); unexpected = "null"; break;
      case 't': eat(); parseIdent("rue"); unexpected = "boolean `true`"; break;
      case 'f': eat(); parseIdent("alse"); unexpected = "boolean `false`"; break;
      case '-': eat(); unexpected = describeNumber(false); break;
      // Reached from readStruct when the whole body is a string; readString takes a quote itself.
      case '"': eat(); unexpected = "string " + debugQuoted(parseString()); break;
      case '[': unexpected = "sequence"; break;
      case '{': unexpected = "map"; break;
      default:
        if (peekOrNull() >= '0' && peekOrNull() <= '9') {
          unexpected = describeNumber(true);
          break;
        }
        return peekError("expected value");
    }
    return fixPosition(
        shapeError("invalid type: " + unexpected + ", expected " + std::string(expected)));
  }

  // ---- skipped values ----

  void ignoreString() {
    for (;;) {
      while (index_ < input_.size() && !needsStringScan(static_cast<unsigned char>(input_[index_]))) {
        ++index_;
      }
      if (index_ == input_.size()) throw error("EOF while parsing a string");
      const char c = input_[index_];
      if (c == '"') {
        ++index_;
        return;
      }
      if (c != '\\') throw error("control character (\\u0000-\\u001F) found while parsing a string");
      ++index_;
      const unsigned char escaped = nextOrEofInString();
      if (escaped == 'u') {
        decodeHexEscape();
      } else if (std::string_view("\"\\/bfnrt").find(static_cast<char>(escaped)) ==
                 std::string_view::npos) {
        throw error("invalid escape");
      }
    }
  }

  void ignoreNumber() { scanNumber("invalid number"); }

  // Skips one JSON value of any depth without recursion.
  void ignoreValue() {
    // The open brackets, innermost last. A level costs one byte here instead of a stack frame, so
    // deep nesting cannot exhaust the call stack.
    std::vector<unsigned char> enclosing;
    for (;;) {
      const auto c = parseWhitespace();
      if (!c) throw peekError("EOF while parsing a value");
      bool opened = false;
      switch (*c) {
        case 'n': eat(); parseIdent("ull"); break;
        case 't': eat(); parseIdent("rue"); break;
        case 'f': eat(); parseIdent("alse"); break;
        case '-': eat(); ignoreNumber(); break;
        case '"': eat(); ignoreString(); break;
        case '[':
        case '{':
          enclosing.push_back(*c);
          eat();
          opened = true;
          break;
        default:
          if (*c >= '0' && *c <= '9') {
            ignoreNumber();
            break;
          }
          throw peekError("expected value");
      }
      if (enclosing.empty()) return;
      // Right after an opening bracket no comma may come, but a closing one may, which admits []
      // and {}.
      bool acceptComma = !opened;
      // Close every finished list or object, then read the separator before the next value.
      for (;;) {
        const unsigned char frame = enclosing.back();
        const auto d = parseWhitespace();
        if (!d) throw peekError(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
        if (*d == ',' && acceptComma) {
          eat();
          break;
        }
        if ((*d == ']' && frame == '[') || (*d == '}' && frame == '{')) {
          eat();
          enclosing.pop_back();
          if (enclosing.empty()) return;
          // The closed list or object is itself a finished value in the one around it, so a comma
          // may follow.
          acceptComma = true;
          continue;
        }
        if (acceptComma) {
          throw peekError(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        }
        // Reached after an opening bracket alone: the first entry starts at this byte, which stays
        // unread.
        break;
      }
      // An object needs a key and a colon before each value, so a trailing comma fails here for
      // want of a key; in a list it fails as a missing value.
      if (enclosing.back() == '{') {
        const auto k = parseWhitespace();
        if (!k) throw peekError("EOF while parsing an object");
        if (*k != '"') throw peekError("key must be a string");
        eat();
        ignoreString();
        parseColon();
      }
    }
  }

  std::string_view input_;
  size_t index_ = 0;
};

}  // namespace

// Catches JsonError alone; something else, such as a failed allocation, passes through to the
// caller.
std::variant<StartParams, std::string> readStartParams(std::string_view body) {
  try {
    return Reader(body).readDocument();
  } catch (const JsonError& error) {
    return error.text();
  }
}

}  // namespace lumvik
