#pragma once

#include <string>

#include "base/json_io.h"

// Writes the kernel's configuration file and the profile preview: block style,
// two-space indentation, texts always double-quoted.
//
// Besides the plain format, the writer keeps everything a YAML reader must get
// back unchanged: literal blocks keep every trailing line break ("|+") and carry
// an indentation indicator ("|2") when their first line starts with a blank;
// texts holding control characters are written double-quoted with escapes; keys
// that a reader would take for something else are quoted.
class Yaml {
 public:
  // `map` must be a JSON object; anything else throws std::invalid_argument.
  // The text ends with a line break.
  [[nodiscard]] std::string encode(const Json& map) const;
};

Yaml& yaml();
