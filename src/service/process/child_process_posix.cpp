/*
 * Starts a program by fork and exec, and later kills and collects it. Two pipes link parent and
 * child: one carries the program's standard error to the caller, the other reports whether the
 * exec worked, and spawnProgram blocks on it before returning. The pid and the error pipe's read
 * end then belong to move-only objects; a moved-from one holds -1, which closing and terminating
 * skip.
 */
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/child_process.h"

extern char** environ;

namespace lumvik {

namespace {

constexpr int kNoHandle = -1;
constexpr int kNoProcess = -1;
constexpr int kExecFailedStatus = 127;

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Runs in the forked child: only async-signal-safe calls until the program image is replaced.
[[noreturn]] void execInChild(int programFd, int errorWrite, int statusWrite, char* const argv[]) {
  // Keep the program's descriptor clear of the standard streams, then route stderr to the pipe.
  const int exe = ::fcntl(programFd, F_DUPFD_CLOEXEC, 3);
  int failure = 0;
  if (exe < 0 || ::dup2(errorWrite, STDERR_FILENO) < 0) {
    failure = errno;
  } else {
    // Nothing of the service (sockets, pipes, other programs' files) reaches the program.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      // Fallback for when close_range fails, covering descriptors 3 to 65535. Both ways only mark
      // them, because exe and statusWrite are still needed until the exec.
      for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // A blocked signal mask and an ignored SIGPIPE would otherwise survive the exec.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execveat(exe, "", argv, environ, AT_EMPTY_PATH);
    failure = errno;
  }
  // Reached only on failure; a successful exec closes statusWrite without a write.
  [[maybe_unused]] const auto written = ::write(statusWrite, &failure, sizeof failure);
  ::_exit(kExecFailedStatus);
}

}  // namespace

PipeReadEnd::PipeReadEnd(PipeReadEnd&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kNoHandle;
}

PipeReadEnd& PipeReadEnd::operator=(PipeReadEnd&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

PipeReadEnd::~PipeReadEnd() { close(); }

void PipeReadEnd::close() {
  closeQuietly(handle_);
  handle_ = kNoHandle;
}

long PipeReadEnd::read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) {
  other.pid_ = kNoProcess;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    pid_ = other.pid_;
    other.pid_ = kNoProcess;
  }
  return *this;
}

// A pid is a plain number, so there is no handle to release.
ChildProcess::~ChildProcess() = default;

void ChildProcess::release() { pid_ = kNoProcess; }

long ChildProcess::processId() const { return pid_; }

void ChildProcess::terminateAndWait() {
  // Without this check, kill(-1) would signal every process the service has permission to signal.
  if (pid_ == kNoProcess) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  release();
}

std::variant<SpawnedProgram, int> spawnProgram(const ProgramFile& file, const std::string& arg) {
  int errorPipe[2] = {kNoHandle, kNoHandle};
  int statusPipe[2] = {kNoHandle, kNoHandle};
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
  if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
    const int failure = errno;
    closeQuietly(errorPipe[0]);
    closeQuietly(errorPipe[1]);
    return failure;
  }

  // Built before the fork, since allocating memory in the child is not async-signal-safe.
  std::string program = file.path();
  std::string argument = arg;
  char* const argv[] = {program.data(), argument.data(), nullptr};

  const pid_t pid = ::fork();
  if (pid == 0) execInChild(file.handle(), errorPipe[1], statusPipe[1], argv);

  // Saved before the closes can change errno. The parent's own write ends must go, or reads from
  // either pipe would never see its end.
  const int forkFailure = pid < 0 ? errno : 0;
  closeQuietly(errorPipe[1]);
  closeQuietly(statusPipe[1]);
  if (pid < 0) {
    closeQuietly(errorPipe[0]);
    closeQuietly(statusPipe[0]);
    return forkFailure;
  }

  // The status pipe closes unread when the program image was replaced; otherwise it carries
  // the reason the start failed.
  int failure = 0;
  ssize_t n = 0;
  do {
    n = ::read(statusPipe[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  closeQuietly(statusPipe[0]);
  // If the exec fails with ENOENT (2), the whole int arrives, the child is collected here and 2 is
  // returned. Zero bytes mean the exec succeeded.
  if (n == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    closeQuietly(errorPipe[0]);
    return failure;
  }
  return SpawnedProgram{ChildProcess(pid), PipeReadEnd(errorPipe[0])};
}

}  // namespace lumvik
