#pragma once

// File access of the kernel, confined to its home directory. Paths are checked after
// symbolic links are resolved, so neither ".." nor a link can reach outside.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumvik {

struct PathResult {
  std::optional<std::filesystem::path> path;
  std::string error;
};

// Makes the home directory (with its parents) and returns its canonical path.
// The file-system root is refused: it would put every file inside the home directory.
[[nodiscard]] PathResult prepareHome(std::string_view directory);

// True when `path` lies below `home`, not at it. Both must be canonical.
[[nodiscard]] bool isStrictlyInside(const std::filesystem::path& home, const std::filesystem::path& path);

// A file to read: every link resolved; it must lie inside the home directory.
[[nodiscard]] PathResult resolveForReading(const std::filesystem::path& home, std::string_view path);

// A file or directory to delete or write: the links of its parent resolved, its own name
// kept (so a link is removed, not followed); it must lie inside the home directory.
// A relative path is refused unless `base` is given, against which it is then resolved.
[[nodiscard]] PathResult resolveForChange(const std::filesystem::path& home, std::string_view path,
                                          const std::optional<std::filesystem::path>& base = std::nullopt);

// Deletes a file or a directory tree inside the home directory. A path that does not exist
// counts as deleted. Returns the empty text on success, else the error message.
[[nodiscard]] std::string deleteInsideHome(const std::filesystem::path& home, std::string_view path);

// Writes a file through a temporary file renamed over it, making missing folders.
// Returns the empty text on success, else the error message.
[[nodiscard]] std::string writeFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace lumvik
