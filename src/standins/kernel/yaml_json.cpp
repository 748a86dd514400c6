#include "yaml_json.h"

#include <yaml-cpp/yaml.h>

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

namespace lumvik {
namespace {

const std::string kTagStr = "tag:yaml.org,2002:str";
const std::string kTagInt = "tag:yaml.org,2002:int";
const std::string kTagFloat = "tag:yaml.org,2002:float";
const std::string kTagBool = "tag:yaml.org,2002:bool";
const std::string kTagNull = "tag:yaml.org,2002:null";

std::string where(const YAML::Node& node) {
  return "line " + std::to_string(node.Mark().line + 1);
}

bool isDigit(char c, int base) {
  if (base == 8) return c >= '0' && c <= '7';
  if (base == 16) return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text, int base) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [base](char c) { return isDigit(c, base); });
}

// Integers of the core schema: [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+.
std::optional<Json> integerOf(const std::string& text) {
  int base = 10;
  std::string_view digits = text;
  bool negative = false;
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
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    // Too large for 64 bits: read it as a number all the same.
    return Json(std::strtod(text.c_str(), nullptr));
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) return magnitude <= kMax ? Json(static_cast<std::int64_t>(magnitude)) : Json(magnitude);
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
  if (whole == 0 && fraction == 0) return std::nullopt;
  if (at < rest.size() && (rest[at] == 'e' || rest[at] == 'E')) {
    ++at;
    if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) ++at;
    const std::size_t exponent = digitsAt(at);
    if (exponent == 0) return std::nullopt;
    at += exponent;
  }
  if (at != rest.size()) return std::nullopt;
  return Json(std::strtod(text.c_str(), nullptr));
}

Json plainScalar(const std::string& text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return nullptr;
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  if (auto value = integerOf(text)) return *value;
  if (auto value = floatOf(text)) return *value;
  return text;
}

Json taggedScalar(const YAML::Node& node) {
  const std::string& tag = node.Tag();
  const std::string& text = node.Scalar();
  if (tag == "?") return plainScalar(text);
  if (tag == "!" || tag == kTagStr) return text;
  if (tag == kTagNull) return nullptr;
  if (tag == kTagBool || tag == kTagInt || tag == kTagFloat) {
    Json value = plainScalar(text);
    const bool fits = (tag == kTagBool && value.is_boolean()) || (tag == kTagInt && value.is_number_integer()) ||
                      (tag == kTagFloat && value.is_number());
    if (!fits) throw ConfigError(where(node) + ": cannot read \"" + text + "\" as " + tag.substr(tag.rfind(':') + 1));
    return value;
  }
  // Application tags (for example "!custom") keep the scalar's text.
  return text;
}

class Converter {
 public:
  explicit Converter(std::size_t maxNodes) : maxNodes_(maxNodes) {}

  Json convert(const YAML::Node& node) {
    if (++nodes_ > maxNodes_) throw ConfigError("configuration too large after alias expansion");
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return nullptr;
      case YAML::NodeType::Scalar:
        return taggedScalar(node);
      case YAML::NodeType::Sequence: {
        Json list = Json::array();
        for (const auto& item : node) list.push_back(convert(item));
        return list;
      }
      case YAML::NodeType::Map:
        return convertMap(node);
    }
    return nullptr;
  }

 private:
  static std::string keyText(const YAML::Node& key) {
    if (key.IsScalar()) return key.Scalar();
    if (key.IsNull()) return "null";
    YAML::Emitter out;
    out << YAML::Flow << key;
    return out.c_str();
  }

  static bool isMergeKey(const YAML::Node& key) {
    return key.IsScalar() && key.Tag() == "?" && key.Scalar() == "<<";
  }

  Json convertMap(const YAML::Node& node) {
    Json map = Json::object();
    std::vector<std::string> explicitKeys;
    for (const auto& entry : node) {
      if (isMergeKey(entry.first)) continue;
      std::string key = keyText(entry.first);
      if (map.contains(key)) throw ConfigError(where(entry.first) + ": mapping key \"" + key + "\" already defined");
      map[key] = convert(entry.second);
      explicitKeys.push_back(std::move(key));
    }
    for (const auto& entry : node) {
      if (!isMergeKey(entry.first)) continue;
      const YAML::Node& source = entry.second;
      if (source.IsMap()) {
        mergeInto(map, convert(source));
      } else if (source.IsSequence()) {
        // Earlier sources win over later ones.
        for (const auto& item : source) {
          if (!item.IsMap()) throw ConfigError(where(item) + ": map merge requires map or sequence of maps as the value");
          mergeInto(map, convert(item));
        }
      } else {
        throw ConfigError(where(source) + ": map merge requires map or sequence of maps as the value");
      }
    }
    return map;
  }

  static void mergeInto(Json& map, const Json& source) {
    for (const auto& [key, value] : source.items()) {
      if (!map.contains(key)) map[key] = value;
    }
  }

  std::size_t maxNodes_;
  std::size_t nodes_ = 0;
};

}  // namespace

Json parseYaml(std::string_view text, std::size_t maxNodes) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& error) {
    throw ConfigError("yaml: line " + std::to_string(error.mark.line + 1) + ": " + error.msg);
  }
  try {
    return Converter(maxNodes).convert(root);
  } catch (const YAML::Exception& error) {
    throw ConfigError("yaml: " + error.msg);
  }
}

std::string readFileText(const std::filesystem::path& file) {
  std::error_code error;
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
  if (document.is_null()) throw ConfigError("configuration file " + file.string() + " is empty");
  if (!document.is_object()) throw ConfigError("configuration file " + file.string() + " is not a mapping");
  return document;
}

}  // namespace lumvik
