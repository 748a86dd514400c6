#pragma once

// Shared by the start-up benchmark's child programs: notices the first frame
// of the first top-level window and writes "painted <monotonic ns>" to the
// file descriptor named by NORVALE_BENCH_REPORT_FD, then runs `after`.

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace bench {

inline long long monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

inline void report(const char* line) {
  const int fd = qEnvironmentVariableIntValue("NORVALE_BENCH_REPORT_FD");
  if (fd <= 2) return;
  const auto length = static_cast<size_t>(std::strlen(line));
  [[maybe_unused]] const auto written = ::write(fd, line, length);
}

// A window's frame is painted and flushed while its expose or update-request
// event is handled; the filter delivers that event itself so it can note the
// time after the frame. `accept` picks the window (by default any top-level one).
class FirstPaintProbe final : public QObject {
 public:
  explicit FirstPaintProbe(std::function<void()> after, std::function<bool(QWindow*)> accept = {})
      : QObject(QCoreApplication::instance()), after_(std::move(after)), accept_(std::move(accept)) {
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
    char line[64];
    std::snprintf(line, sizeof line, "painted %lld\n", monotonicNanoseconds());
    report(line);
    if (after_) after_();
    return true;
  }

 private:
  std::function<void()> after_;
  std::function<bool(QWindow*)> accept_;
  bool done_ = false;
};

}  // namespace bench
