#pragma once

// The kernel's side of the line protocol: one JSON object per line in both directions.
// Requests are {method, data, id}; results are {method, data, id, code}; events are
// results with an empty id whose data is {type, data}.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik {

using Json = nlohmann::ordered_json;

inline constexpr std::array<std::string_view, 39> kMethods = {
    "message",        "initKarvo",        "getIsInit",
    "forceGc",        "shutdown",         "validateConfig",
    "updateConfig",   "getConfig",        "getProxies",
    "changeProxy",    "getTraffic",       "getTotalTraffic",
    "resetTraffic",   "asyncTestDelay",   "getConnections",
    "closeConnections", "resetConnections", "closeConnection",
    "getExternalProviders", "getExternalProvider", "updateGeoData",
    "updateExternalProvider", "sideLoadExternalProvider", "startLog",
    "stopLog",        "startListener",    "stopListener",
    "getCountryCode", "getMemory",        "crash",
    "setupConfig",    "deleteFile",       "setState",
    "startTun",       "stopTun",          "getRunTime",
    "updateDns",      "getAndroidVpnOptions", "getCurrentProfileName",
};

[[nodiscard]] bool isMethod(std::string_view name);

inline constexpr int kCodeSuccess = 0;
inline constexpr int kCodeError = -1;

// The method name that pushed events carry.
inline constexpr std::string_view kEventMethod = "message";

// Cuts a byte stream into lines at "\n", "\r\n" or "\r". Lines are trimmed; blank lines are
// dropped. A line longer than the limit is dropped whole and counted in `droppedLines`.
class LineSplitter {
 public:
  static constexpr std::size_t kDefaultMaxLine = std::size_t{64} << 20;

  explicit LineSplitter(std::size_t maxLine = kDefaultMaxLine) : maxLine_(maxLine) {}

  [[nodiscard]] std::vector<std::string> feed(std::string_view bytes);
  [[nodiscard]] std::size_t droppedLines() const { return dropped_; }

 private:
  void finishLine(std::vector<std::string>& out);

  std::size_t maxLine_;
  std::string partial_;
  bool discarding_ = false;
  std::size_t dropped_ = 0;
};

struct Request {
  std::string method;
  Json data;
  std::string id;
};

// A request line read, or why it cannot be answered. A line without a usable id is never
// answered: a result with an empty id would read as an event.
struct ParsedRequest {
  std::optional<Request> request;
  std::string error;
};

[[nodiscard]] ParsedRequest parseRequest(std::string_view line);

// One result line, line feed included.
[[nodiscard]] std::string resultLine(std::string_view method, const Json& data, std::string_view id,
                                     int code = kCodeSuccess);
// One event line ("log", "delay", "request", "loaded", "crash"), line feed included.
[[nodiscard]] std::string eventLine(std::string_view type, const Json& data);

// A record argument arrives as the JSON text of an object; an object is taken as well.
// Returns nothing when the data is neither.
[[nodiscard]] std::optional<Json> recordArgument(const Json& data);

// A text member of an object; the empty text when it is missing or not a text.
[[nodiscard]] std::string textField(const Json& object, std::string_view key);
// A boolean member of an object; `fallback` when it is missing or not a boolean.
[[nodiscard]] bool flagField(const Json& object, std::string_view key, bool fallback = false);

// JSON text of a value, never throwing on invalid UTF-8 in strings read from files.
[[nodiscard]] std::string toJsonText(const Json& value);

}  // namespace lumvik
