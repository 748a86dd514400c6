/*
 * Decides whether a Content-Type value means JSON by walking it from left to right.
 * isJsonContentType first rejects bytes outside printable ASCII and tab, then lets MediaTypeParser
 * split off type and subtype as views into the value, and compares both. The parser keeps one
 * position that moves forward, so an instance serves for a single parse.
 */
#include "hub/media_type.h"

#include <cctype>
#include <string>

namespace lumvik {

namespace {

bool isTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

class MediaTypeParser {
 public:
  explicit MediaTypeParser(std::string_view text) : text_(text) {}

  // Parses the whole value; fills type and subtype (without the suffix).
  bool parse(std::string_view& type, std::string_view& subtype) {
    if (text_ == "*/*") {
      type = "*";
      subtype = "*";
      return true;
    }
    type = token();
    if (type.empty() || !consume('/')) return false;
    const size_t start = at_;
    while (at_ < text_.size() && isTokenChar(text_[at_]) && text_[at_] != '+') ++at_;
    // The subtype ends at "+", so "application/json+x" yields "json", while
    // "application/vnd.api+json" yields "vnd.api" and is not taken as JSON.
    subtype = text_.substr(start, at_ - start);
    if (subtype.empty()) return false;
    if (consume('+') && token().empty()) return false;
    // Each pass must read a whole parameter, so a trailing ";" or trailing blanks fail the parse.
    while (at_ < text_.size()) {
      skipBlanks();
      if (!consume(';')) return false;
      skipBlanks();
      if (token().empty() || !consume('=')) return false;
      if (!(at_ < text_.size() && text_[at_] == '"' ? quotedString() : !token().empty())) return false;
    }
    return true;
  }

 private:
  std::string_view token() {
    const size_t start = at_;
    while (at_ < text_.size() && isTokenChar(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }
  bool consume(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool quotedString() {
    // Steps over the opening quote, which the caller has already seen.
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\') {
        // A backslash takes the next byte literally, so an escaped quote does not end the string.
        if (at_ >= text_.size()) return false;
        ++at_;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

bool isJsonContentType(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  std::string_view type;
  std::string_view subtype;
  if (!MediaTypeParser(value).parse(type, subtype)) return false;
  return equalsIgnoringCase(type, "application") && equalsIgnoringCase(subtype, "json");
}

}  // namespace lumvik
