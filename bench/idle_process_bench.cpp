// The client at rest: the processor time the whole client process takes over
// a stretch of idle wall time (10 s; NORVALE_BENCH_IDLE_SECONDS changes it),
// read from its processor clock (user and system time of all its threads). The
// client runs as a fresh process with its real start-up, against the stand-in
// kernel and the stand-in panel (as scripts/run.sh starts them), brought into
// one case by startup/client_idle.cpp:
// - BM_IdleProcess/rest: the window as the start-up leaves it (the login page);
// - BM_IdleProcess/dialog: a message dialog open over it;
// - BM_IdleProcess/tray: the window hidden to the tray;
// - BM_IdleProcess/proxy: the proxy on as a user turns it on (signed in with
//   the stand-in panel's demo account, the account's subscription profile
//   imported by the home's power button and started on the stand-in kernel),
//   its traffic polled as the client polls it.
// A case the client does not reach (it says at which step) is an error, never a figure.
// Counter "corePercent": per cent of one core over the idle stretch (goal at
// most 1 in each case). The time is an absolute share of one core: idle work
// has no baseline but none.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"

namespace {

using bench::child::monotonicNanoseconds;

constexpr long long kStartLimitNs = 90'000'000'000LL;
constexpr long long kExitLimitNs = 30'000'000'000LL;

double idleSeconds() {
  bool ok = false;
  const double seconds = qEnvironmentVariable("NORVALE_BENCH_IDLE_SECONDS").toDouble(&ok);
  return ok && seconds > 0 ? seconds : 10;
}

// User and system time of every thread the process has run (ended threads
// included), in seconds; -1 when unreadable. Read from the process's processor
// clock, to the nanosecond: the clock ticks of /proc/<pid>/stat (10 ms) are as
// large as a whole stretch's idle work, and would read it as 0 or as 0.1 %.
double processorSeconds(pid_t pid) {
  clockid_t clock{};
  timespec ts{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void pause(long long nanoseconds) {
  timespec left{static_cast<time_t>(nanoseconds / 1'000'000'000LL), static_cast<long>(nanoseconds % 1'000'000'000LL)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Ends a child through its ordinary exit path (the signal), or kills it after the limit.
void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  const long long deadline = monotonicNanoseconds() + kExitLimitNs;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (monotonicNanoseconds() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    pause(20'000'000);
  }
}

// The stand-in panel, started once for the whole benchmark, as scripts/run.sh starts it.
class Panel {
 public:
  Panel() {
    if (!dir_.isValid()) return;
    const std::string keyFile = dir_.filePath(QStringLiteral("config.key")).toStdString();
    const std::string output = dir_.filePath(QStringLiteral("output.log")).toStdString();
    const std::string program = bench::child::programBeside("lumvikPanel");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{program, "--config-form", "encrypted", "--key-file", keyFile};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = 0;
      return;
    }
    // It prints "listening <port>" once it serves.
    const long long deadline = monotonicNanoseconds() + 20'000'000'000LL;
    while (monotonicNanoseconds() < deadline) {
      std::ifstream file(output);
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      const auto port = bench::child::reportedValue(QByteArray::fromStdString(text), "listening");
      if (port > 0 && text.find('\n', text.find("listening")) != std::string::npos) {
        environment_ = {"NORVALE_ACCEL_CONFIG_URLS=http://127.0.0.1:" + std::to_string(port) + "/web-config_tg.json",
                        "NORVALE_ACCEL_CONFIG_KEY_FILE=" + keyFile, "NORVALE_ACCEL_LOOPBACK_HTTP=1"};
        break;
      }
      pause(50'000'000);
    }
  }
  ~Panel() {
    if (pid_ > 0) stop(pid_);
  }
  [[nodiscard]] bool ok() const { return !environment_.empty(); }
  [[nodiscard]] const std::vector<std::string>& environment() const { return environment_; }

 private:
  QTemporaryDir dir_;
  pid_t pid_ = 0;
  std::vector<std::string> environment_;
};

Panel& panel() {
  static Panel instance;
  return instance;
}

struct IdleRun {
  double processor = 0;  // seconds of processor time
  double wall = 0;       // seconds of wall time
  bool ok = false;
  std::string failure;   // why not, when not ok
};

IdleRun runIdle(const std::string& name) {
  IdleRun run;
  QTemporaryDir home;
  if (!home.isValid()) return run;
  auto extra = panel().environment();
  extra.push_back("NORVALE_BENCH_IDLE_CASE=" + name);
  const auto child = bench::child::spawn(bench::child::programBeside("norvale_bench_idle_client"),
                                         bench::child::environment(home.path(), extra));
  if (child.report < 0) {
    run.failure = "the client did not start";
    return run;
  }
  QByteArray received;
  const long long deadline = monotonicNanoseconds() + kStartLimitNs;
  bool open = true;
  while (open && bench::child::reportedValue(received, "ready") < 0 &&
         bench::child::reportedValue(received, "failed") < 0 && monotonicNanoseconds() < deadline)
    open = bench::child::readSome(child.report, received, 50);
  if (bench::child::reportedValue(received, "ready") > 0) {
    const double before = processorSeconds(child.pid);
    const long long start = monotonicNanoseconds();
    pause(static_cast<long long>(idleSeconds() * 1e9));
    const double after = processorSeconds(child.pid);
    run.wall = static_cast<double>(monotonicNanoseconds() - start) / 1e9;
    run.processor = after - before;
    run.ok = before >= 0 && after >= before;
    if (!run.ok) run.failure = "the client's processor clock could not be read";
  } else if (const auto step = bench::child::reportedValue(received, "failed"); step >= 0) {
    run.failure = "the client did not reach the case (it failed at step " + std::to_string(step) + ")";
  } else {
    run.failure = "the client did not reach the case (no word from it in time)";
  }
  stop(child.pid);
  ::close(child.report);
  return run;
}

void BM_IdleProcess(benchmark::State& state, const char* name) {
  if (!panel().ok()) {
    state.SkipWithError("the stand-in panel did not start");
    return;
  }
  double processor = 0, wall = 0;
  for (auto _ : state) {
    const auto run = runIdle(name);
    if (!run.ok) {
      state.SkipWithError(run.failure.c_str());
      return;
    }
    processor += run.processor;
    wall += run.wall;
    state.SetIterationTime(run.wall);
  }
  state.counters["corePercent"] = processor / wall * 100;
}

}  // namespace

BENCHMARK_CAPTURE(BM_IdleProcess, rest, "rest")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_IdleProcess, dialog, "dialog")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_IdleProcess, tray, "tray")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_IdleProcess, proxy, "proxy")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
