#include <windows.h>

#include "common/wide.h"
#include "process/program_file.h"
#include "process/sha256.h"

namespace lumvik {

namespace {
constexpr size_t kReadBlock = 4096;
}

std::optional<ProgramFile> ProgramFile::open(const std::string& path) {
  // A name with a NUL in it would be cut short by the system: it names no file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // Sharing read only: nobody may write, rename or delete the file while it is held. A named
  // pipe given as the path may only identify the service, never act as it.
  HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // Only a file on disk is a program (a pipe or a device could be read forever).
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(handle);
    return std::nullopt;
  }
  return ProgramFile(path, handle);
}

ProgramFile::ProgramFile(ProgramFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = INVALID_HANDLE_VALUE;
}

ProgramFile& ProgramFile::operator=(ProgramFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  return *this;
}

ProgramFile::~ProgramFile() { close(); }

void ProgramFile::close() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

std::string ProgramFile::sha256() const {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) return {};
  Sha256 hasher;
  char block[kReadBlock];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle_, block, sizeof block, &n, nullptr)) return {};
    if (n == 0) break;
    hasher.update(block, n);
  }
  return hasher.finishHex();
}

std::string fileSha256(const std::string& path) {
  const auto file = ProgramFile::open(path);
  return file ? file->sha256() : std::string();
}

}  // namespace lumvik
