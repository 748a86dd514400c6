#pragma once

// Shared by the benchmarks that run whole programs: the programs sit beside
// the benchmark; each runs with HOME in a temporary folder of its own, the
// client's Simplified Chinese locale, offscreen unless QT_QPA_PLATFORM names a
// platform, and reports "<name> <number>" lines on descriptor 3 (see
// startup/first_paint_probe.h).

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace bench::child {

inline long long monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

inline std::string programBeside(const char* name) {
  char self[4096];
  const auto length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return name;
  self[length] = '\0';
  return QFileInfo(QString::fromLocal8Bit(self)).absolutePath().toStdString() + "/" + name;
}

// This process's environment with the child's HOME, report descriptor, locale
// and platform, and `extra` ("NAME=value") on top.
inline std::vector<std::string> environment(const QString& home, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> dropped = {"HOME=",          "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                      "XDG_CACHE_HOME=", "XDG_STATE_HOME=",  "NORVALE_BENCH_REPORT_FD=",
                                      "QT_QPA_PLATFORM=", "LANG=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
  for (const auto& line : extra) dropped.push_back(line.substr(0, line.find('=') + 1));
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string line(*entry);
    bool drop = false;
    for (const auto& prefix : dropped) drop = drop || line.rfind(prefix, 0) == 0;
    if (!drop) env.push_back(line);
  }
  env.push_back("HOME=" + home.toStdString());
  env.push_back("NORVALE_BENCH_REPORT_FD=3");
  // The client's first frame shows its Simplified Chinese labels.
  env.push_back("LANG=zh_CN.UTF-8");
  env.push_back("LC_ALL=zh_CN.UTF-8");
  const auto platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
  env.push_back("QT_QPA_PLATFORM=" + platform.toStdString());
  for (const auto& line : extra) env.push_back(line);
  return env;
}

// A "<name> <number>" line of a report; -1 when it is missing.
inline long long reportedValue(const QByteArray& received, const char* name) {
  const QByteArray key = QByteArray(name) + ' ';
  for (const auto& line : received.split('\n')) {
    if (line.startsWith(key)) return line.mid(key.size()).toLongLong();
  }
  return -1;
}

// A started program: its process id and the read end of its report (-1 when it did not start).
struct Started {
  pid_t pid = 0;
  int report = -1;
};

// Starts `program` with `env`, its report on descriptor 3 and its output discarded.
inline Started spawn(const std::string& program, std::vector<std::string> env,
                     const std::vector<std::string>& args = {}) {
  Started started;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return started;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> envp;
  for (auto& line : env) envp.push_back(line.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  if (spawned != 0) {
    ::close(report[0]);
    return started;
  }
  started.pid = pid;
  started.report = report[0];
  return started;
}

// Reads what is there on `fd` within `waitMs`; false once the writer closed it.
inline bool readSome(int fd, QByteArray& received, int waitMs) {
  pollfd one{fd, POLLIN, 0};
  if (::poll(&one, 1, waitMs) <= 0) return true;
  char buffer[256];
  const auto got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) received.append(buffer, got);
  return got > 0 || (got < 0 && errno == EINTR);
}

}  // namespace bench::child
