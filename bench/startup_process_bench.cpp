// Start-up of whole processes, each against a bare Qt Widgets window (a
// QMainWindow with one label, quitting after its first frame) started in the
// same iteration. Both sides run as fresh programs with HOME in an empty
// temporary folder, offscreen unless QT_QPA_PLATFORM names a platform (for
// example xcb under Xvfb):
// - BM_StartupProcess: counter "firstPaintVsBareWindow" (goal at most 1.3),
//   from starting the program to the end of its first frame; the client runs
//   its real start-up against the stand-in kernel.
//   Counter "peakRssVsBareWindow" (goal at most 3): the programs' peak
//   resident memory (wait4), the client's over its whole start-up.
// The child programs sit beside this one.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
  double firstPaintSeconds = 0;
  double peakRssBytes = 0;
  bool ok = false;
};

long long monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

std::string programBeside(const char* name) {
  char self[4096];
  const auto length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return name;
  self[length] = '\0';
  return QFileInfo(QString::fromLocal8Bit(self)).absolutePath().toStdString() + "/" + name;
}

std::vector<std::string> childEnvironment(const QString& home) {
  static const std::vector<std::string> dropped = {"HOME=",          "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                                   "XDG_CACHE_HOME=", "XDG_STATE_HOME=",  "NORVALE_BENCH_REPORT_FD=",
                                                   "QT_QPA_PLATFORM="};
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string line(*entry);
    bool drop = false;
    for (const auto& prefix : dropped) drop = drop || line.rfind(prefix, 0) == 0;
    if (!drop) env.push_back(line);
  }
  env.push_back("HOME=" + home.toStdString());
  env.push_back("NORVALE_BENCH_REPORT_FD=3");
  const auto platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
  env.push_back("QT_QPA_PLATFORM=" + platform.toStdString());
  return env;
}

// Waits for the child to end; one that outlives the limit is killed.
bool reap(pid_t pid, rusage& usage, long long deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (monotonicNanoseconds() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      return false;
    }
    const timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
}

ChildRun runChild(const std::string& program) {
  ChildRun run;
  QTemporaryDir home;
  if (!home.isValid()) return run;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto envStrings = childEnvironment(home.path());
  std::vector<char*> env;
  for (auto& line : envStrings) env.push_back(line.data());
  env.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  const long long start = monotonicNanoseconds();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  if (spawned != 0) {
    ::close(report[0]);
    return run;
  }
  const long long deadline = start + 60'000'000'000LL;
  QByteArray received;
  long long painted = -1;
  while (painted < 0 && monotonicNanoseconds() < deadline) {
    pollfd fd{report[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    const auto got = ::read(report[0], buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, got);
    const auto at = received.indexOf("painted ");
    const auto end = received.indexOf('\n', at);
    if (at >= 0 && end > at) painted = received.mid(at + 8, end - at - 8).toLongLong();
  }
  ::close(report[0]);
  rusage usage{};
  const bool exited = reap(pid, usage, deadline);
  run.ok = exited && painted > start;
  run.firstPaintSeconds = static_cast<double>(painted - start) / 1e9;
  run.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  return run;
}

void BM_StartupProcess(benchmark::State& state) {
  const auto bareProgram = programBeside("norvale_bench_bare_window");
  const auto clientProgram = programBeside("norvale_bench_client");
  // Warm the page cache for both programs and their libraries.
  if (!runChild(bareProgram).ok || !runChild(clientProgram).ok) {
    state.SkipWithError("a child program did not start, paint and exit");
    return;
  }
  double bareTime = 0, clientTime = 0, bareRss = 0, clientRss = 0;
  for (auto _ : state) {
    const auto bare = runChild(bareProgram);
    const auto client = runChild(clientProgram);
    if (!bare.ok || !client.ok) {
      state.SkipWithError("a child program did not start, paint and exit");
      return;
    }
    bareTime += bare.firstPaintSeconds;
    clientTime += client.firstPaintSeconds;
    bareRss += bare.peakRssBytes;
    clientRss += client.peakRssBytes;
    state.SetIterationTime(client.firstPaintSeconds);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["firstPaintVsBareWindow"] = clientTime / bareTime;
  state.counters["peakRssVsBareWindow"] = clientRss / bareRss;
  state.counters["bareFirstPaintMs"] = bareTime / n * 1e3;
  state.counters["clientFirstPaintMs"] = clientTime / n * 1e3;
  state.counters["bareRssMiB"] = bareRss / n / (1024.0 * 1024.0);
  state.counters["clientRssMiB"] = clientRss / n / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_StartupProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
