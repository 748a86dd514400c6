/*
 * Supplies the error wording and the object check that JSON readers share; failures surface as
 * JsonReadError.
 */
#include "base/json_io.h"

namespace jsonio {

std::string kindName(const Json& json) {
  switch (json.type()) {
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::null: return "null";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    // Discarded values land here too, not just binary ones.
    default: return "binary";
  }
}

void throwKind(std::string_view expected, const Json& json) {
  throw JsonReadError("expected " + std::string(expected) + ", got " + kindName(json));
}

std::string parseErrorText(const std::exception& error) {
  std::string text = error.what();
  // Cuts to the end, so "invalid literal; last read: 'x'" becomes "invalid literal"; text without
  // the marker stays whole.
  if (const auto quoted = text.find("; last read:"); quoted != std::string::npos) text.erase(quoted);
  return text;
}

const Json& object(const Json& json, std::string_view record) {
  if (!json.is_object())
    throw JsonReadError(std::string(record) + ": expected object, got " + kindName(json));
  // This is the caller's own object, not a copy, so the reference must not outlive it.
  return json;
}

}  // namespace jsonio
