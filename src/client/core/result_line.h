#pragma once

// Reading one kernel line: a trimmed, valid UTF-8 line becomes an ActionResult.

#include <string_view>

#include "models/core/action.h"

// Throws JsonReadError for text that is not a JSON object or breaks a reading
// rule of ActionResult.
[[nodiscard]] ActionResult decodeResultLine(std::string_view line);
