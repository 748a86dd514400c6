#pragma once

#include <optional>
#include <string>

#include "common/native_handle.h"

namespace lumvik {

// A program file held open from its digest check until it has been started, so that the file
// that was checked is the file that runs. On Windows the handle denies writing and deleting to
// everyone else; on POSIX the descriptor pins the file, which is then started through it.
class ProgramFile {
 public:
  // Nothing when the file cannot be opened or is not a regular file (a pipe, a device, a folder).
  [[nodiscard]] static std::optional<ProgramFile> open(const std::string& path);

  ProgramFile(ProgramFile&& other) noexcept;
  ProgramFile& operator=(ProgramFile&& other) noexcept;
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;
  ~ProgramFile();

  // SHA-256 of the whole content read through the open handle in 4096-byte blocks, as 64
  // lower-case hexadecimal characters; the empty text when a read fails.
  [[nodiscard]] std::string sha256() const;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] NativeHandle handle() const { return handle_; }

 private:
  ProgramFile(std::string path, NativeHandle handle) : path_(std::move(path)), handle_(handle) {}
  void close();

  std::string path_;
  NativeHandle handle_;
};

// The digest of the file at `path`, or the empty text when it cannot be opened or read.
[[nodiscard]] std::string fileSha256(const std::string& path);

}  // namespace lumvik
