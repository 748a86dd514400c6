// Fuzz target of the helper service's reader of the POST /start body.
//
// Checked properties besides "no crash, no hang":
// - an error message ends with " at line L column C", L at least 1;
// - the path and argument read are valid UTF-8;
// - where the reference parser (nlohmann) also reads a body that ours reads, it finds the same
//   path and argument in it, as an object's members or an array's two items. (Like the reader it
//   stands for, ours skips the strings of members it ignores without checking their UTF-8 or
//   surrogate escapes, which the reference refuses.)
// - the path and argument read, written back as a JSON object, read as the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "common/utf8.h"
#include "hub/start_params_reader.h"

namespace {

using lumvik::StartParams;

void check(bool condition) {
  if (!condition) std::abort();
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void checkErrorPosition(std::string_view message) {
  const size_t columnAt = message.rfind(" column ");
  check(columnAt != std::string_view::npos);
  check(isDigits(message.substr(columnAt + 8)));
  const std::string_view before = message.substr(0, columnAt);
  const size_t lineAt = before.rfind(" at line ");
  check(lineAt != std::string_view::npos);
  const std::string_view line = before.substr(lineAt + 9);
  check(isDigits(line) && line != "0" && line.front() != '0');
}

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void checkAgainstReference(std::string_view body, const StartParams& params) {
  const auto reference = nlohmann::json::parse(body, nullptr, false);
  if (reference.is_discarded()) return;
  if (reference.is_array()) {
    check(reference.size() == 2 && reference[0].is_string() && reference[1].is_string());
    check(reference[0].get<std::string>() == params.path && reference[1].get<std::string>() == params.arg);
    return;
  }
  check(reference.is_object());
  check(reference.contains("path") && reference["path"].is_string() && reference["path"] == params.path);
  check(reference.contains("arg") && reference["arg"].is_string() && reference["arg"] == params.arg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto result = lumvik::readStartParams(body);
  if (const auto* message = std::get_if<std::string>(&result)) {
    checkErrorPosition(*message);
    return 0;
  }
  const auto& params = std::get<StartParams>(result);
  check(lumvik::isValidUtf8(params.path) && lumvik::isValidUtf8(params.arg));
  checkAgainstReference(body, params);

  const std::string written = "{\"path\":" + jsonString(params.path) + ",\"arg\":" + jsonString(params.arg) + "}";
  const auto reread = lumvik::readStartParams(written);
  const auto* same = std::get_if<StartParams>(&reread);
  check(same != nullptr && same->path == params.path && same->arg == params.arg);
  return 0;
}
