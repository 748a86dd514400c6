#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process/program_file.h"
#include "process/sha256.h"

namespace lumvik {

namespace {
constexpr int kNoHandle = -1;
constexpr size_t kReadBlock = 4096;
}  // namespace

std::optional<ProgramFile> ProgramFile::open(const std::string& path) {
  // A name with a NUL in it would be cut short by the system: it names no file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // Without blocking, so that a FIFO cannot hold the request; only a regular file is a program
  // (a device such as /dev/zero would be read forever).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return ProgramFile(path, fd);
}

ProgramFile::ProgramFile(ProgramFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = kNoHandle;
}

ProgramFile& ProgramFile::operator=(ProgramFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

ProgramFile::~ProgramFile() { close(); }

void ProgramFile::close() {
  if (handle_ != kNoHandle) ::close(handle_);
  handle_ = kNoHandle;
}

std::string ProgramFile::sha256() const {
  Sha256 hasher;
  char block[kReadBlock];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(handle_, block, sizeof block, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    hasher.update(block, static_cast<size_t>(n));
    offset += n;
  }
  return hasher.finishHex();
}

std::string fileSha256(const std::string& path) {
  const auto file = ProgramFile::open(path);
  return file ? file->sha256() : std::string();
}

}  // namespace lumvik
