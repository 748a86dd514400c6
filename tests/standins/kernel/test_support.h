/*
 * Gives the kernel tests a temporary directory that cleans up after itself and helpers that write
 * and read whole files. A test keeps a TempDir for as long as it uses files under its path.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace lumvik::testing {

// A fresh directory under the system's temporary folder, removed again at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("lumvik-kernel-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
    // Resolves symbolic links, so the path compares equal to one that other code has resolved.
    // canonical needs an existing path, so the directory is created first.
    path_ = std::filesystem::canonical(path_);
  }
  ~TempDir() {
    // The overload with an error code reports failure without throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, std::string_view content) {
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps line breaks as given, since Windows would otherwise turn a line feed into CR
  // LF.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumvik::testing
