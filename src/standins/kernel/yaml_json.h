#pragma once

// YAML documents read into JSON values the way the kernel reads its configuration:
// plain scalars typed by the YAML 1.2 core schema, quoted scalars kept as text,
// "<<" merge keys applied, and a repeated key in one mapping rejected.

#include "protocol.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumvik {

// A configuration the kernel cannot use; the message is what the client shows.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Aliases let a small text stand for a huge tree; a document whose aliases copy in more
// nodes than this is refused. What is written out in full is bounded by its text.
inline constexpr std::size_t kMaxYamlNodes = 1'000'000;

// Parses YAML text; an empty document gives JSON null. Throws ConfigError.
[[nodiscard]] Json parseYaml(std::string_view text, std::size_t maxNodes = kMaxYamlNodes);

// Reads a configuration file: its document must be a mapping. Throws ConfigError.
[[nodiscard]] Json loadConfigDocument(const std::filesystem::path& file);

// Reads a whole file; throws ConfigError with the system's reason.
[[nodiscard]] std::string readFileText(const std::filesystem::path& file);

}  // namespace lumvik
