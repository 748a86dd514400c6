#pragma once

// The preference store's outer object: a few keys, one of them holding the
// whole settings document as one long JSON string. The general reader and
// writer take such a string a byte at a time; here strings are read and written
// in runs. Anything unusual is left to the general reader and writer, so values,
// error messages and the written text are exactly theirs.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_io.h"

namespace storejson {

// An object whose values are all strings, or nothing when the text is anything
// else (including malformed text): the caller then reads it with jsonio::parse.
std::optional<Json> parseStringObject(std::string_view text);

// Appends `text` as a JSON string, exactly as the compact writer does (a text that
// is not valid UTF-8 gets replacement characters).
void appendString(std::string& out, std::string_view text);

// The compact text of `json`, exactly as nlohmann's writer with replacement
// characters for invalid UTF-8 gives it. `room` is reserved first.
std::string dumpCompact(const Json& json, std::size_t room = 0);

}  // namespace storejson
