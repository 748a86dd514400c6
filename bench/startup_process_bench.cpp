// Start-up of whole processes, each against a bare Qt Widgets window started
// in the same iteration. The bare window shows the texts of the client's first
// frame in the same fonts and quits after its first frame. Both sides run as
// fresh programs with HOME in an empty temporary folder, offscreen unless
// QT_QPA_PLATFORM names a platform (for example xcb under Xvfb); each reports
// its own figures (see startup/first_paint_probe.h). The client's gate
// downloads its configuration from a storage address that never answers, so
// its first frame is the gate's loading screen, as a released client's is
// (see startup/silent_storage.h):
// - BM_StartupProcess: counter "firstPaintVsBareWindow" (goal at most 1.3),
//   from starting the program to the end of its first frame; the client runs
//   its real start-up against the stand-in kernel. Counter
//   "peakRssVsBareWindow" (goal at most 3): each program's own peak resident
//   memory at exit, the client's over its whole start-up and exit.
// - BM_ShellResidentMemory: counter "rssVsBareWindow" (goal at most 3), the
//   whole process's resident memory right after its first frame.
// - BM_OperationPagesResidentMemory: counter "rssVsBareWindow" (goal at most
//   3), the whole process's resident memory right after the first frame of a
//   window with the proxies page over 5,000 proxies, the connections page with
//   1,000 connections and the logs page with 1,000 lines open.
// The child programs sit beside this one.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "startup/silent_storage.h"

namespace {

using bench::child::monotonicNanoseconds;
using bench::child::programBeside;
using bench::child::reportedValue;

struct ChildRun {
  double firstPaintSeconds = 0;
  double residentBytes = 0;  // right after the first frame
  double peakBytes = 0;      // the high-water mark, at exit
  bool ok = false;
};

// The account gate's configuration storage for every child: it never answers,
// so the client's first frame is its gate's loading screen, as with a real
// storage address (see startup/silent_storage.h).
const bench::SilentStorage& storage() {
  static const bench::SilentStorage silent;
  return silent;
}

// Runs the program as a fresh process with HOME in a new temporary folder and
// collects its report until it exits; one that outlives the limit is killed.
ChildRun runChild(const std::string& program) {
  ChildRun run;
  QTemporaryDir home;
  if (!home.isValid() || !storage().valid()) return run;
  const long long start = monotonicNanoseconds();
  const auto child = bench::child::spawn(program, bench::child::environment(home.path(), {storage().environment()}));
  if (child.report < 0) return run;
  const pid_t pid = child.pid;
  const long long deadline = start + 60'000'000'000LL;
  QByteArray received;
  int status = 0;
  bool reaped = false;
  bool open = true;
  while (!reaped) {
    if (open) {
      open = bench::child::readSome(child.report, received, 20);
    } else {
      const timespec pause{0, 2'000'000};
      nanosleep(&pause, nullptr);
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    reaped = done == pid || (done < 0 && errno != EINTR);
    if (!reaped && monotonicNanoseconds() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(child.report);
      return run;
    }
  }
  // What the child wrote before it ended.
  for (char buffer[256];;) {
    const auto got = ::read(child.report, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, got);
  }
  ::close(child.report);
  const long long painted = reportedValue(received, "painted");
  const long long resident = reportedValue(received, "resident");
  const long long peak = reportedValue(received, "peak");
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && painted > start && resident > 0 && peak > 0;
  run.firstPaintSeconds = static_cast<double>(painted - start) / 1e9;
  run.residentBytes = static_cast<double>(resident);
  run.peakBytes = static_cast<double>(peak);
  return run;
}

const std::string& bareProgram() {
  static const std::string path = programBeside("norvale_bench_bare_window");
  return path;
}

const std::string& clientProgram() {
  static const std::string path = programBeside("norvale_bench_client");
  return path;
}

const std::string& operationPagesProgram() {
  static const std::string path = programBeside("norvale_bench_operation_pages");
  return path;
}

// Both programs once, so that the page cache holds them and their libraries.
bool warmUp(benchmark::State& state) {
  if (runChild(bareProgram()).ok && runChild(clientProgram()).ok) return true;
  state.SkipWithError("a child program did not start, paint and exit");
  return false;
}

constexpr double kMiB = 1024.0 * 1024.0;

void BM_StartupProcess(benchmark::State& state) {
  if (!warmUp(state)) return;
  double bareTime = 0, clientTime = 0, barePeak = 0, clientPeak = 0;
  for (auto _ : state) {
    const auto bare = runChild(bareProgram());
    const auto client = runChild(clientProgram());
    if (!bare.ok || !client.ok) {
      state.SkipWithError("a child program did not start, paint and exit");
      return;
    }
    bareTime += bare.firstPaintSeconds;
    clientTime += client.firstPaintSeconds;
    barePeak += bare.peakBytes;
    clientPeak += client.peakBytes;
    state.SetIterationTime(client.firstPaintSeconds);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["firstPaintVsBareWindow"] = clientTime / bareTime;
  state.counters["peakRssVsBareWindow"] = clientPeak / barePeak;
  state.counters["bareFirstPaintMs"] = bareTime / n * 1e3;
  state.counters["clientFirstPaintMs"] = clientTime / n * 1e3;
  state.counters["barePeakMiB"] = barePeak / n / kMiB;
  state.counters["clientPeakMiB"] = clientPeak / n / kMiB;
}

// The whole process's resident memory after the first frame of `program`, beside the bare window's.
void residentMemoryRatio(benchmark::State& state, const std::string& program) {
  if (!runChild(bareProgram()).ok || !runChild(program).ok) {
    state.SkipWithError("a child program did not start, paint and exit");
    return;
  }
  double bare = 0, client = 0;
  for (auto _ : state) {
    const auto bareRun = runChild(bareProgram());
    const auto clientRun = runChild(program);
    if (!bareRun.ok || !clientRun.ok) {
      state.SkipWithError("a child program did not start, paint and exit");
      return;
    }
    bare += bareRun.residentBytes;
    client += clientRun.residentBytes;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["rssVsBareWindow"] = client / bare;
  state.counters["bareRssMiB"] = bare / n / kMiB;
  state.counters["clientRssMiB"] = client / n / kMiB;
}

void BM_ShellResidentMemory(benchmark::State& state) { residentMemoryRatio(state, clientProgram()); }
void BM_OperationPagesResidentMemory(benchmark::State& state) { residentMemoryRatio(state, operationPagesProgram()); }

}  // namespace

BENCHMARK(BM_StartupProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ShellResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OperationPagesResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(5);
