#pragma once

// Shared by the start-up benchmark's child programs. On the file descriptor
// named by NORVALE_BENCH_REPORT_FD they report, one line each:
// - "painted <monotonic ns>" at the end of the first frame of the first
//   top-level window, followed by "resident <bytes>", the process's resident
//   memory at that moment; then `after` runs;
// - "peak <bytes>" at exit: the process's own high-water mark of resident
//   memory (VmHWM). A parent's wait4 cannot tell it: a child started through
//   posix_spawn (vfork) inherits the parent's mark.

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace bench {

inline long long monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

inline int reportFd() {
  const char* value = std::getenv("NORVALE_BENCH_REPORT_FD");
  const int fd = value ? std::atoi(value) : -1;
  return fd > 2 ? fd : -1;
}

inline void report(const char* line) {
  const int fd = reportFd();
  if (fd < 0) return;
  const auto length = static_cast<size_t>(std::strlen(line));
  [[maybe_unused]] const auto written = ::write(fd, line, length);
}

// A "Vm...:" line of /proc/self/status in bytes; 0 when it cannot be read.
inline long long statusBytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return 0;
  char line[256];
  long long kib = 0;
  const size_t fieldLength = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':') {
      kib = std::atoll(line + fieldLength + 1);
      break;
    }
  }
  std::fclose(status);
  return kib * 1024;
}

inline void reportBytes(const char* name, long long bytes) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %lld\n", name, bytes);
  report(line);
}

inline void reportPeakAtExit() { reportBytes("peak", statusBytes("VmHWM")); }

// A window's frame is painted and flushed while its expose or update-request
// event is handled; the filter delivers that event itself so it can note the
// time after the frame. `accept` picks the window (by default any top-level one).
class FirstPaintProbe final : public QObject {
 public:
  explicit FirstPaintProbe(std::function<void()> after, std::function<bool(QWindow*)> accept = {})
      : QObject(QCoreApplication::instance()), after_(std::move(after)), accept_(std::move(accept)) {
    // Programs this one starts (the kernel) do not hold the report open.
    if (const int fd = reportFd(); fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::atexit(reportPeakAtExit);
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)) return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || window->parent() || !window->isVisible() || (accept_ && !accept_(window))) return false;
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, event);
    if (!window->isExposed()) {
      QCoreApplication::instance()->installEventFilter(this);
      return true;
    }
    done_ = true;
    reportBytes("painted", monotonicNanoseconds());
    reportBytes("resident", statusBytes("VmRSS"));
    if (after_) after_();
    return true;
  }

 private:
  std::function<void()> after_;
  std::function<bool(QWindow*)> accept_;
  bool done_ = false;
};

}  // namespace bench
