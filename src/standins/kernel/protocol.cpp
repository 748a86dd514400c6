/*
 * Turns raw bytes from the client into requests and turns answers and events into output lines.
 * LineSplitter cuts the stream and keeps an unfinished line between calls, so a request may arrive
 * in pieces. parseRequest then checks a single line and gives either a request or the reason it
 * was dropped. Going out, eventLine wraps its data and passes through resultLine, which serialises
 * with toJsonText.
 */
#include "protocol.h"

#include <algorithm>

namespace lumvik {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool isMethod(std::string_view name) {
  return std::find(kMethods.begin(), kMethods.end(), name) != kMethods.end();
}

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const char c : bytes) {
    if (c == '\n' || c == '\r') {
      finishLine(lines);
      continue;
    }
    if (discarding_) continue;
    // The limit is tested before the byte is added and counts blanks that trimming would remove.
    // With a limit of 4, "abcd" is kept, while the fifth byte of "abcde" drops the line and counts
    // it once.
    if (partial_.size() >= maxLine_) {
      partial_.clear();
      partial_.shrink_to_fit();
      // From here bytes are skipped until the next line break, even across calls, so the tail of a
      // long line is never read as a request.
      discarding_ = true;
      ++dropped_;
      continue;
    }
    partial_.push_back(c);
  }
  return lines;
}

void LineSplitter::finishLine(std::vector<std::string>& out) {
  // "\r\n" ends one line: the empty line between the two breaks is dropped as blank.
  if (!discarding_) {
    const auto line = trim(partial_);
    // Copies the text out, because the trimmed view points into partial_, which is cleared below.
    if (!line.empty()) out.emplace_back(line);
  }
  partial_.clear();
  discarding_ = false;
}

ParsedRequest parseRequest(std::string_view line) {
  const Json value = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return {std::nullopt, "not valid JSON"};
  if (!value.is_object()) return {std::nullopt, "not a JSON object"};

  const auto id = value.find("id");
  if (id == value.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
    return {std::nullopt, "request without an id"};
  }
  const auto method = value.find("method");
  if (method == value.end() || !method->is_string() || !isMethod(method->get_ref<const std::string&>())) {
    return {std::nullopt, "unknown method in request " + id->get<std::string>()};
  }
  Request request;
  request.method = method->get<std::string>();
  request.id = id->get<std::string>();
  // Without a "data" member the request's data stays JSON null, so handlers must check its type.
  if (const auto data = value.find("data"); data != value.end()) request.data = *data;
  return {std::move(request), {}};
}

std::string toJsonText(const Json& value) {
  // An indent of -1 keeps the text on one line, and line breaks inside strings are escaped, so a
  // raw line feed can only be the terminator.
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

std::string resultLine(std::string_view method, const Json& data, std::string_view id, int code) {
  Json result = Json::object();
  result["method"] = method;
  result["data"] = data;
  result["id"] = id;
  result["code"] = code;
  return toJsonText(result) + '\n';
}

std::string eventLine(std::string_view type, const Json& data) {
  Json event = Json::object();
  event["type"] = type;
  event["data"] = data;
  // The empty id marks an event; parseRequest refuses empty ids, so no answer to a parsed request
  // can look like one.
  return resultLine(kEventMethod, event, "");
}

std::optional<Json> recordArgument(const Json& data) {
  // The protocol carries records as JSON text; a nested object is refused.
  if (!data.is_string()) return std::nullopt;
  Json value = Json::parse(data.get_ref<const std::string&>(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::string textField(const Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagField(const Json& object, std::string_view key, bool fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace lumvik
