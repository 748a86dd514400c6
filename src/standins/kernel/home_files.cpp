/*
 * Turns path texts from requests into checked paths below the kernel's home directory, and deletes
 * or writes files there. prepareHome() yields the canonical home path against which the resolve
 * functions compare, so it has to come first. Results carry either a path or an error text, and
 * file-system failures are reported through error codes. writeFileAtomically() does no containment
 * check itself; its caller supplies a path that is already settled.
 */
#include "home_files.h"

#include <fstream>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace lumvik {
namespace {

std::string notInside(std::string_view path) {
  return std::string(path) + " is not inside the home directory";
}

// Drops trailing separators: "/a/b/" names "/a/b".
fs::path withoutTrailingSeparator(fs::path path) {
  while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  return path;
}

}  // namespace

PathResult prepareHome(std::string_view directory) {
  if (directory.empty()) return {std::nullopt, "home directory is empty"};
  const fs::path home(directory);
  if (!home.is_absolute()) return {std::nullopt, "home directory must be an absolute path"};
  std::error_code error;
  fs::create_directories(home, error);
  if (error) return {std::nullopt, "create " + home.string() + ": " + error.message()};
  // canonical() needs an existing path, hence the directory is created first.
  fs::path canonical = fs::canonical(home, error);
  if (error) return {std::nullopt, "resolve " + home.string() + ": " + error.message()};
  if (!fs::is_directory(canonical, error)) return {std::nullopt, home.string() + " is not a directory"};
  if (canonical == canonical.root_path()) return {std::nullopt, "home directory must not be the root directory"};
  return {std::move(canonical), {}};
}

// Compares whole path elements, not characters. With home /a/b, the path /a/b/c leaves "c" over
// and is inside, /a/bc fails at the second element, and /a/b itself has nothing left over and is
// refused.
bool isStrictlyInside(const fs::path& home, const fs::path& path) {
  auto h = home.begin();
  auto p = path.begin();
  for (; h != home.end(); ++h, ++p) {
    if (h->empty()) continue;  // the empty last element of a path ending in a separator
    if (p == path.end() || *h != *p) return false;
  }
  for (; p != path.end(); ++p) {
    if (!p->empty()) return true;
  }
  return false;
}

PathResult resolveForReading(const fs::path& home, std::string_view path) {
  if (path.empty()) return {std::nullopt, "path is empty"};
  const fs::path given(path);
  if (!given.is_absolute()) return {std::nullopt, "path must be absolute: " + given.string()};
  std::error_code error;
  // The weak form accepts a path whose last parts do not exist, so a missing file is not reported
  // here but when it is opened.
  fs::path resolved = fs::weakly_canonical(given, error);
  if (error) return {std::nullopt, "resolve " + given.string() + ": " + error.message()};
  if (!isStrictlyInside(home, resolved)) return {std::nullopt, notInside(path)};
  return {std::move(resolved), {}};
}

PathResult resolveForChange(const fs::path& home, std::string_view path, const std::optional<fs::path>& base) {
  if (path.empty()) return {std::nullopt, "path is empty"};
  fs::path given(path);
  if (!given.is_absolute()) {
    if (!base) return {std::nullopt, "path must be absolute: " + given.string()};
    given = *base / given;
  }
  given = withoutTrailingSeparator(given);

  std::error_code error;
  fs::path parent;
  fs::path name = given.filename();
  // For "/h/x/.." the last element is no real name to keep; resolving the whole path gives "/h",
  // which is then split again.
  if (name.empty() || name == "." || name == "..") {
    // The path names a directory through "." or "..": resolve it as a whole.
    const fs::path resolved = fs::weakly_canonical(given, error);
    if (error) return {std::nullopt, "resolve " + given.string() + ": " + error.message()};
    parent = resolved.parent_path();
    name = resolved.filename();
  } else {
    parent = fs::weakly_canonical(given.parent_path(), error);
    if (error) return {std::nullopt, "resolve " + given.string() + ": " + error.message()};
  }
  fs::path full = parent / name;
  if (!isStrictlyInside(home, full)) return {std::nullopt, notInside(path)};
  return {std::move(full), {}};
}

std::string deleteInsideHome(const fs::path& home, std::string_view path) {
  const PathResult target = resolveForChange(home, path);
  if (!target.path) return target.error;
  std::error_code error;
  fs::remove_all(*target.path, error);
  if (error) return "remove " + target.path->string() + ": " + error.message();
  return {};
}

std::string writeFileAtomically(const fs::path& file, std::string_view content) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return "create " + file.parent_path().string() + ": " + error.message();
  // The temporary file sits beside the target, so the rename stays within one directory and
  // readers see the old or the new content. The process id keeps two processes from sharing a
  // temporary name.
  const fs::path temporary = file.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    // The flush before this check brings out errors, such as a full disk, that buffering would
    // still hide.
    if (!out) {
      fs::remove(temporary, error);
      return "write " + file.string() + ": cannot write the file";
    }
  }
  fs::rename(temporary, file, error);
  if (error) {
    // A separate error code keeps the clean-up from overwriting the rename's error, which the
    // message below reports.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "write " + file.string() + ": " + error.message();
  }
  return {};
}

}  // namespace lumvik
