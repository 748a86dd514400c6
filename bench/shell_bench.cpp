// Application shell benchmark, against a bare Qt Widgets window that shows
// the same first frame (the account gate's loading screen under the window
// header, startup/bare_gate_window.h) measured in the same iteration:
// - BM_ShellFirstPaint: building the application root (window, header, gate,
//   managers), showing it and painting its first frame, in wall time until that
//   frame is flushed; counter "vsBareWindow" (goal at most 1.3). The shell
//   starts as a released client does: its gate downloads the configuration
//   from a storage address (one that never answers, so both windows show the
//   loading screen) and no pre-release banner. It runs offscreen unless
//   QT_QPA_PLATFORM names a platform.
// The shell's resident memory is measured on whole processes, in
// startup_process_bench.cpp.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "bench_app.h"
#include "account/config/accel_settings.h"
#include "app/application.h"
#include "common/one_shot_timers.h"
#include "controller/app_controller.h"
#include "providers/app_state_cells.h"
#include "startup/bare_gate_window.h"
#include "startup/silent_storage.h"
#include "state/global_state.h"
#include "state/message_queue.h"
#include "widgets/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

const QSize kWindowSize(1024, 768);
constexpr int kFrameLimitMs = 30000;

// Notes the end of a top-level window's first frame: the frame is painted and
// flushed while its expose or update-request event is handled.
class FirstFrame final : public QObject {
 public:
  explicit FirstFrame(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
  ~FirstFrame() override { QCoreApplication::instance()->removeEventFilter(this); }
  [[nodiscard]] bool done() const { return done_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)) return false;
    auto* handle = qobject_cast<QWindow*>(watched);
    if (!handle || handle != window_->windowHandle()) return false;
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::sendEvent(watched, event);
    if (handle->isExposed()) {
      done_ = true;
    } else {
      QCoreApplication::instance()->installEventFilter(this);
    }
    return true;
  }

 private:
  QWidget* window_;
  bool done_ = false;
};

// Shows the built window and runs the event loop until its first frame is on
// screen; the seconds from `start`, or a negative number past the limit.
double untilFirstFrame(QWidget* window, Clock::time_point start) {
  FirstFrame frame(window);
  window->resize(kWindowSize);
  window->show();
  QElapsedTimer limit;
  limit.start();
  while (!frame.done() && limit.elapsed() < kFrameLimitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return frame.done() ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
}

struct Bare {
  std::unique_ptr<QWidget> window;
  double build() {
    const auto start = Clock::now();
    window.reset(bench::buildBareGateWindow(QStringLiteral(NORVALE_APP_ICON_SVG)));
    return untilFirstFrame(window.get(), start);
  }
};

struct Shell {
  std::unique_ptr<AppController> controller;
  std::unique_ptr<MessageQueue> queue;
  platform::RecordingHotKeys keys;
  std::unique_ptr<Application> app;
  double build() {
    const auto start = Clock::now();
    controller = std::make_unique<AppController>();
    queue = std::make_unique<MessageQueue>(eventLoopTimers());
    // As the client starts it: the gate's loads follow the first frame.
    app = std::make_unique<Application>(*controller, *queue, keys, nullptr, SplashGateSteps::defaults(),
                                        Application::GateStart::afterFirstFrame);
    return untilFirstFrame(app->window(), start);
  }
  void reset() {
    app.reset();
    queue.reset();
    controller.reset();
  }
};

// The settings of a released client's start-up for the time of the benchmark:
// a storage address for the gate's configuration (one that never answers, so
// the gate shows its loading screen) and no pre-release banner.
class ReleasedClient final {
 public:
  ReleasedClient() : urls_(accelSettings().storageUrls), preRelease_(globalState().preReleaseBuild) {
    accelSettings().storageUrls = {storage_.url()};
    globalState().preReleaseBuild = false;
  }
  ~ReleasedClient() {
    accelSettings().storageUrls = urls_;
    globalState().preReleaseBuild = preRelease_;
  }
  ReleasedClient(const ReleasedClient&) = delete;
  ReleasedClient& operator=(const ReleasedClient&) = delete;
  [[nodiscard]] bool valid() const { return storage_.valid(); }

 private:
  bench::SilentStorage storage_;
  std::vector<QString> urls_;
  bool preRelease_;
};

void BM_ShellFirstPaint(benchmark::State& state) {
  bench::ensureApplication();
  Theme::registerFonts();
  viewSizeProvider().set(QSizeF(kWindowSize));
  const ReleasedClient released;
  if (!released.valid()) {
    state.SkipWithError("no loopback socket for the configuration storage");
    return;
  }
  // Warm both once: fonts, styles and glyph caches are the process's, not a window's.
  {
    Bare b;
    b.build();
    Shell s;
    s.build();
    s.reset();
  }
  double subject = 0;
  double baseline = 0;
  for (auto _ : state) {
    Bare bare;
    const double plain = bare.build();
    bare.window.reset();
    Shell shell;
    const double took = shell.build();
    shell.reset();
    if (plain < 0 || took < 0) {
      state.SkipWithError("a window did not show its first frame");
      return;
    }
    baseline += plain;
    subject += took;
    state.SetIterationTime(took);
  }
  state.counters["vsBareWindow"] = subject / baseline;
}

}  // namespace

BENCHMARK(BM_ShellFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
