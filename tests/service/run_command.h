/*
 * Runs a program to its end through posix_spawn and returns its exit code with everything it
 * printed. Both output streams share one pipe, which the parent drains before it reaps the child.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace lumvik::test {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs a program with extra NAME=value environment entries and collects its output.
inline CommandResult runCommand(const std::vector<std::string>& argv,
                                const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  // Pointers are taken only after the last string is in place, because a growing vector would move
  // the strings and leave them dangling.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (auto& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the dup2 copies at 1 and 2
  // lack the flag and survive.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int failure = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  CommandResult result;
  // Pipe and spawn failures both leave exitCode at -1.
  if (failure != 0) {
    ::close(out[0]);
    return result;
  }
  char chunk[4096];
  for (;;) {
    // Reading comes before waitpid, as a child facing a full pipe would block and never exit. The
    // end arrives only when the last holder of the write end closes it.
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    result.output.append(chunk, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is reported as shells do it: signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace lumvik::test
