/*
 * Turns YAML text into JSON by walking libyaml's events recursively. The current event is a cursor
 * shared by the whole reader: a node is entered on its first event and left on its last, and the
 * caller moves on from there. Scalars get their type from their tag, or from their spelling when
 * plain and untagged, while finished anchors are stored as JSON for later aliases. Loading a
 * configuration reads the file, parses it and then insists on a mapping; faults along the way are
 * thrown as ConfigError.
 */
#include "yaml_json.h"

#include <yaml.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumvik {
namespace {

// libyaml hands over "!!int" already resolved to this long form, so tags are compared whole.
const std::string kTagStr = "tag:yaml.org,2002:str";
const std::string kTagInt = "tag:yaml.org,2002:int";
const std::string kTagFloat = "tag:yaml.org,2002:float";
const std::string kTagBool = "tag:yaml.org,2002:bool";
const std::string kTagNull = "tag:yaml.org,2002:null";

bool isDigit(char c, int base) {
  if (base == 8) return c >= '0' && c <= '7';
  if (base == 16) return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text, int base) {
  // The empty text is refused because all_of is true for it; a bare "0x" would otherwise count as
  // a number.
  return !text.empty() && std::all_of(text.begin(), text.end(), [base](char c) { return isDigit(c, base); });
}

// Integers of the core schema: [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+.
std::optional<Json> integerOf(const std::string& text) {
  int base = 10;
  std::string_view digits = text;
  bool negative = false;
  // The prefix counts only when valid digits follow and no sign comes before it. "-0x10" takes the
  // last branch, fails on the 'x' and ends up as text, while "010" is decimal 10.
  if (digits.starts_with("0o") && allDigits(digits.substr(2), 8)) {
    base = 8;
    digits.remove_prefix(2);
  } else if (digits.starts_with("0x") && allDigits(digits.substr(2), 16)) {
    base = 16;
    digits.remove_prefix(2);
  } else {
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    if (!allDigits(digits, 10)) return std::nullopt;
  }
  // The sign is dropped beforehand, so the magnitude can use all 64 bits and the range is sorted
  // out afterwards.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    // Too large for 64 bits: read it as a number all the same.
    return Json(std::strtod(text.c_str(), nullptr));
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Values up to 2^63 - 1 are stored signed, and those from there to 2^64 - 1 unsigned, so both
  // stay exact.
  if (!negative) return magnitude <= kMax ? Json(static_cast<std::int64_t>(magnitude)) : Json(magnitude);
  // Negating in unsigned arithmetic avoids signed overflow at the lowest value: magnitude
  // 9223372036854775808 becomes exactly -2^63. Anything lower falls through to a double.
  if (magnitude <= kMax + 1) return Json(static_cast<std::int64_t>(0 - magnitude));
  return Json(-static_cast<double>(magnitude));
}

// Floats of the core schema: [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, and the
// infinities and NaN, which JSON cannot hold and which therefore stay texts.
std::optional<Json> floatOf(const std::string& text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return Json(text);
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return Json(text);
  // Counts digits from a position without moving it; `at` is advanced by hand past each part.
  const auto digitsAt = [&rest](std::size_t from) {
    std::size_t count = 0;
    while (from + count < rest.size() && isDigit(rest[from + count], 10)) ++count;
    return count;
  };
  std::size_t at = 0;
  const std::size_t whole = digitsAt(at);
  at += whole;
  std::size_t fraction = 0;
  if (at < rest.size() && rest[at] == '.') {
    fraction = digitsAt(at + 1);
    at += 1 + fraction;
  }
  // A digit is needed on at least one side of the point: "5." and ".5" pass, "." and "-" do not.
  if (whole == 0 && fraction == 0) return std::nullopt;
  if (at < rest.size() && (rest[at] == 'e' || rest[at] == 'E')) {
    ++at;
    if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) ++at;
    const std::size_t exponent = digitsAt(at);
    if (exponent == 0) return std::nullopt;
    at += exponent;
  }
  // Anything left over makes it a text. "1.2.3" stops at 3 of 5 characters, so a version number is
  // not cut to 1.2.
  if (at != rest.size()) return std::nullopt;
  return Json(std::strtod(text.c_str(), nullptr));
}

Json plainScalar(const std::string& text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return nullptr;
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  // Integers must be tried first, since floatOf accepts "12" too and would turn it into a double.
  if (auto value = integerOf(text)) return *value;
  if (auto value = floatOf(text)) return *value;
  return text;
}

// The scalar as the kernel types it: plain and untagged by the core schema,
// quoted or "!" as text, the standard tags checked.
Json typedScalar(const yaml_event_t& event, std::size_t line) {
  const auto& scalar = event.data.scalar;
  // Uses the given length, not the terminating zero, because a double-quoted scalar may contain
  // "\0".
  std::string text(reinterpret_cast<const char*>(scalar.value), scalar.length);
  if (!scalar.tag) return scalar.style == YAML_PLAIN_SCALAR_STYLE ? plainScalar(text) : Json(std::move(text));
  const std::string_view tag(reinterpret_cast<const char*>(scalar.tag));
  if (tag == "!" || tag == kTagStr) return text;
  if (tag == kTagNull) return nullptr;
  if (tag == kTagBool || tag == kTagInt || tag == kTagFloat) {
    // The tag outranks the quotes, so !!int "12" gives the number 12. An integer also satisfies
    // !!float and stays an integer, while !!int 3.5 is refused as "int", the part of the tag after
    // the last colon.
    Json value = plainScalar(text);
    const bool fits = (tag == kTagBool && value.is_boolean()) || (tag == kTagInt && value.is_number_integer()) ||
                      (tag == kTagFloat && value.is_number());
    if (!fits) {
      throw ConfigError("line " + std::to_string(line) + ": cannot read \"" + text + "\" as " +
                        std::string(tag.substr(tag.rfind(':') + 1)));
    }
    return value;
  }
  // Application tags (for example "!custom") keep the scalar's text.
  return text;
}

// Nesting deeper than this is refused rather than risking the stack.
constexpr std::size_t kMaxDepth = 512;

// Reads the first document of a stream event by event (libyaml) into JSON:
// anchors are kept converted and copied where they are named, the copies'
// nodes counted against the bound (the document's own nodes are bounded by
// its text).
class Reader {
 public:
  // libyaml keeps a pointer to the text and does not copy it, so the text must outlive the reader.
  Reader(std::string_view text, std::size_t maxNodes) : maxNodes_(maxNodes) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  // Also runs when document() throws; hasEvent_ tells whether an event is still held.
  ~Reader() {
    if (hasEvent_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  // A copy would free the same libyaml buffers a second time.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // After the stream start comes either a document or, for a text with no content, the end of the
  // stream, which gives null. Documents after the first are not read.
  Json document() {
    next();  // stream start
    next();
    if (event_.type != YAML_DOCUMENT_START_EVENT) return nullptr;
    next();
    Json root = node(0);
    next();  // document end: a fault after the root still counts
    return root;
  }

 private:
  // A finished node with its size after expansion, which is what each alias to it costs.
  struct Anchored {
    Json value;
    std::size_t nodes = 0;
  };

  // Frees the previous event, and with it the value, tag and anchor pointers, so callers must copy
  // what they need before calling this.
  void next() {
    if (hasEvent_) yaml_event_delete(&event_);
    // Cleared before parsing so that a throw below does not make the destructor delete the event
    // twice.
    hasEvent_ = false;
    if (!yaml_parser_parse(&parser_, &event_)) {
      std::string problem = parser_.problem ? parser_.problem : "syntax error";
      if (parser_.context) problem = std::string(parser_.context) + ", " + problem;
      throw ConfigError("yaml: line " + std::to_string(parser_.problem_mark.line + 1) + ": " + problem);
    }
    hasEvent_ = true;
  }

  // libyaml counts lines from zero.
  [[nodiscard]] std::size_t line() const { return event_.start_mark.line + 1; }

  // Nodes read; an anchor's size is what it added to this count.
  void count(std::size_t nodes) { nodes_ += nodes; }

  // Nodes an alias copies in.
  void copy(std::size_t nodes) {
    // Copied nodes also enter the general count, so sizes multiply through nested anchors. A list
    // of 9 scalars is 10 nodes; a list of 9 aliases to it is 1 + 90 = 91, and 9 aliases to that
    // make 820.
    count(nodes);
    copied_ += nodes;
    if (copied_ > maxNodes_) throw ConfigError("configuration too large after alias expansion");
  }

  static std::string text(const yaml_char_t* value) {
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  }

  void keep(const yaml_char_t* anchor, const Json& value, std::size_t nodes) {
    if (anchor) anchors_[text(anchor)] = Anchored{value, nodes};
  }

  // The node whose first event is the current one; ends on its last event.
  Json node(std::size_t depth) {
    // Each level of nesting is a level of recursion here. The root is depth 0, and 512 itself is
    // still accepted.
    if (depth > kMaxDepth) throw ConfigError("yaml: line " + std::to_string(line()) + ": nesting too deep");
    switch (event_.type) {
      case YAML_ALIAS_EVENT: {
        const auto found = anchors_.find(text(event_.data.alias.anchor));
        if (found == anchors_.end()) {
          throw ConfigError("yaml: line " + std::to_string(line()) + ": unknown anchor '" +
                            text(event_.data.alias.anchor) + "' referenced");
        }
        // Checked before the value is copied, so an oversized expansion is refused without being
        // built.
        copy(found->second.nodes);
        return found->second.value;
      }
      case YAML_SCALAR_EVENT: {
        count(1);
        Json value = typedScalar(event_, line());
        keep(event_.data.scalar.anchor, value, 1);
        return value;
      }
      case YAML_SEQUENCE_START_EVENT: {
        // Copied now because the next event frees the pointer.
        const std::string anchor = text(event_.data.sequence_start.anchor);
        const std::size_t before = nodes_;
        count(1);
        Json list = Json::array();
        for (next(); event_.type != YAML_SEQUENCE_END_EVENT; next()) list.push_back(node(depth + 1));
        // Stored once the list is complete, so an alias inside it cannot refer to the list itself.
        // Using an anchor name again replaces the earlier value for later aliases.
        if (!anchor.empty()) anchors_[anchor] = Anchored{list, nodes_ - before};
        return list;
      }
      case YAML_MAPPING_START_EVENT:
        return mapping(depth);
      default:
        throw ConfigError("yaml: line " + std::to_string(line()) + ": unexpected event");
    }
  }

  // A quoted or tagged "<<" is an ordinary key.
  [[nodiscard]] bool atMergeKey() const {
    if (event_.type != YAML_SCALAR_EVENT) return false;
    const auto& scalar = event_.data.scalar;
    return !scalar.tag && scalar.style == YAML_PLAIN_SCALAR_STYLE && scalar.length == 2 &&
           std::memcmp(scalar.value, "<<", 2) == 0;
  }

  // A key's text: a scalar's own text ("null" for the null forms), a
  // collection's compact JSON form.
  std::string keyText(std::size_t depth) {
    if (event_.type == YAML_SCALAR_EVENT) {
      const auto& scalar = event_.data.scalar;
      std::string key(reinterpret_cast<const char*>(scalar.value), scalar.length);
      // The anchor keeps the typed value although the key is text: after "&p 80: x", *p gives the
      // number 80.
      if (scalar.anchor) anchors_[text(scalar.anchor)] = Anchored{typedScalar(event_, line()), 1};
      if (!scalar.tag && scalar.style == YAML_PLAIN_SCALAR_STYLE &&
          (key.empty() || key == "~" || key == "null" || key == "Null" || key == "NULL"))
        return "null";
      return key;
    }
    // Keys are not counted, as values are.
    const std::size_t counted = nodes_;
    const Json key = node(depth + 1);
    // Only nodes_ is put back. Nodes that an alias copied into the key still count in copied_, so
    // keys cannot get past the bound.
    nodes_ = counted;
    if (key.is_string()) return key.get<std::string>();
    if (key.is_null()) return "null";
    return key.dump();
  }

  // Collects the mapping's own entries first and applies merges afterwards, so own keys win
  // wherever "<<" stands. With a base of {a: 1, b: 2}, the mapping {<<: *base, a: 9} becomes {a:
  // 9, b: 2}.
  Json mapping(std::size_t depth) {
    const std::string anchor = text(event_.data.mapping_start.anchor);
    const std::size_t before = nodes_;
    count(1);
    Json map = Json::object();
    // Gives access to the vector beneath the ordered map, whose own emplace searches all entries
    // on every insert. In exchange, `keys` must hold every name in `entries`, or duplicates would
    // slip in.
    auto& entries = map.get_ref<Json::object_t&>();
    std::unordered_set<std::string> keys;
    std::vector<std::pair<Json, std::size_t>> merges;
    for (next(); event_.type != YAML_MAPPING_END_EVENT; next()) {
      // Taken before the cursor moves on, so that a message names the key's line and not the
      // value's.
      const std::size_t keyLine = line();
      const bool merge = atMergeKey();
      std::string key = merge ? std::string() : keyText(depth);
      next();
      const std::size_t valueLine = line();
      Json value = node(depth + 1);
      if (merge) {
        merges.emplace_back(std::move(value), valueLine);
        continue;
      }
      // Keys are compared as text, so 1 and "1" in one mapping collide.
      if (!keys.insert(key).second)
        throw ConfigError("line " + std::to_string(keyLine) + ": mapping key \"" + key + "\" already defined");
      // Unique keys go straight to the end of the ordered map.
      entries.std::vector<Json::object_t::value_type>::emplace_back(std::move(key), std::move(value));
    }
    for (const auto& [source, sourceLine] : merges) {
      if (source.is_object()) {
        mergeInto(entries, keys, source);
      } else if (source.is_array()) {
        // Earlier sources win over later ones.
        for (const auto& item : source) {
          if (!item.is_object())
            throw ConfigError("line " + std::to_string(sourceLine) +
                              ": map merge requires map or sequence of maps as the value");
          mergeInto(entries, keys, item);
        }
      } else {
        throw ConfigError("line " + std::to_string(sourceLine) +
                          ": map merge requires map or sequence of maps as the value");
      }
    }
    // Stored after merging, so aliases receive the merged mapping.
    if (!anchor.empty()) anchors_[anchor] = Anchored{map, nodes_ - before};
    return map;
  }

  static void mergeInto(Json::object_t& entries, std::unordered_set<std::string>& keys, const Json& source) {
    for (const auto& [key, value] : source.items()) {
      // Keys already present are skipped, and new ones are recorded so that later sources cannot
      // add them again.
      if (keys.insert(key).second) entries.std::vector<Json::object_t::value_type>::emplace_back(key, value);
    }
  }

  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool hasEvent_ = false;
  std::size_t maxNodes_;
  // Measures anchor sizes by difference; the limit is checked against copied_ alone.
  std::size_t nodes_ = 0;
  std::size_t copied_ = 0;
  std::unordered_map<std::string, Anchored> anchors_;
};

}  // namespace

Json parseYaml(std::string_view text, std::size_t maxNodes) { return Reader(text, maxNodes).document(); }

std::string readFileText(const std::filesystem::path& file) {
  std::error_code error;
  // Checked first because opening a directory as a stream can succeed on some systems. The
  // overload with an error code does not throw for a missing path, which leaves that case to the
  // open below.
  if (std::filesystem::is_directory(file, error)) throw ConfigError("read " + file.string() + ": is a directory");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError("open " + file.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ConfigError("read " + file.string() + ": " + std::strerror(errno));
  return std::move(text).str();
}

Json loadConfigDocument(const std::filesystem::path& file) {
  Json document = parseYaml(readFileText(file));
  // Tested before the mapping check to give its own message; a document holding just "~" or "null"
  // ends here too.
  if (document.is_null()) throw ConfigError("configuration file " + file.string() + " is empty");
  if (!document.is_object()) throw ConfigError("configuration file " + file.string() + " is not a mapping");
  return document;
}

}  // namespace lumvik
