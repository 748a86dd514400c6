/*
 * Finds the children of a process by scanning /proc, taking state and parent from each stat file
 * and the program from the exe link.
 */
#pragma once

#include <dirent.h>
#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumvik::test {

// The live (not zombie) children of `parent` that run the executable `image`.
inline std::vector<long> childrenRunning(pid_t parent, const std::string& image) {
  std::vector<long> children;
  DIR* processes = ::opendir("/proc");
  while (const dirent* entry = ::readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may contain spaces or ')', so parsing starts
    // behind the last one: "12 (a) b) S 7" yields state S and parent 7.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    long ppid = 0;
    fields >> state >> ppid;
    if (ppid != parent || state == 'Z') continue;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target);
    // readlink adds no terminating zero, so the length must come from n.
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == image) children.push_back(std::stol(pid));
  }
  ::closedir(processes);
  return children;
}

}  // namespace lumvik::test
