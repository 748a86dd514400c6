// The built program against a listening socket, as the client starts it.

#include "protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace lumvik {
namespace {

// Only a guard against a hung program: a working one answers long before.
constexpr int kGuardMs = 20000;

// Plays the client's side, which listens while the program connects. The socket listens once the
// constructor is done, so a program started afterwards can connect before accept() is called. No
// port is set, so the system picks a free one and tests do not collide.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 1);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }

  [[nodiscard]] int port() const { return port_; }
  // The accepted connection, or -1 when none came.
  int accept() {
    pollfd entry{fd_, POLLIN, 0};
    // Waiting with poll first puts a limit on the wait, as accept alone would block for ever if
    // the program never connected.
    if (::poll(&entry, 1, kGuardMs) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct Program {
  pid_t pid = -1;
  int errorOutput = -1;
};

// Starts the built program with its error output going to a pipe. The caller must call finish() to
// collect the process, and must close errorOutput or hand it to readAll().
Program start(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
  int pipeFds[2];
  // Both ends close on exec, so the child keeps only the copy made on its standard error, which
  // does not inherit that flag.
  EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);

  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry; ++entry) {
    // Variables with the 15-character prefix are left out of the inherited ones, so hooks set in
    // the shell that runs the tests cannot change a result. Only those given by the test get
    // through.
    if (std::strncmp(*entry, "LUMVIK_STANDIN_", 15) != 0) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  // These pointers lead into the strings, so the vector must be complete first: adding an entry
  // later could move them.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{LUMVIK_CORE_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Program program;
  EXPECT_EQ(::posix_spawn(&program.pid, LUMVIK_CORE_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // With the write end closed here, the program holds the last one, and reading reaches the end
  // once it exits.
  program.errorOutput = pipeFds[0];
  return program;
}

// Waits for the program to end and returns its exit code; kills it when the guard runs out.
int finish(Program& program) {
  // Polls every 10 ms, so at most 2000 times before the program is killed.
  for (int waited = 0; waited < kGuardMs; waited += 10) {
    int status = 0;
    if (::waitpid(program.pid, &status, WNOHANG) == program.pid) {
      // A program ended by a signal gives 128 plus its number, as in a shell: signal 9 gives 137,
      // which cannot be mistaken for the small exit codes expected here.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::usleep(10000);
  }
  ::kill(program.pid, SIGKILL);
  ::waitpid(program.pid, nullptr, 0);
  ADD_FAILURE() << "the program did not end";
  return -1;
}

// Reads up to the end of the stream or until the guard runs out, and closes the descriptor, so the
// caller must not use it again.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, kGuardMs) != 1) break;
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text;
}

void sendLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  // MSG_NOSIGNAL turns a closed connection into a failed check; otherwise SIGPIPE would end the
  // whole test run.
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Reads result lines until one carries the id; returns every line read.
std::vector<Json> readUntil(int fd, const std::string& id) {
  std::vector<Json> lines;
  // The splitter lives across reads because a line may arrive in pieces or several may come at
  // once.
  LineSplitter splitter;
  char buffer[4096];
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, kGuardMs) != 1) break;
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    for (const auto& line : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
      lines.push_back(Json::parse(line));
      if (lines.back()["id"] == id) return lines;
    }
  }
  ADD_FAILURE() << "no result for " << id;
  return lines;
}

// Reads every line until the program closes the connection.
std::vector<Json> readToEnd(int fd) {
  std::vector<Json> lines;
  LineSplitter splitter;
  char buffer[4096];
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    // Running out of time is a failure here, while a read of 0 bytes is the expected end.
    if (::poll(&entry, 1, kGuardMs) != 1) {
      ADD_FAILURE() << "the connection did not end";
      break;
    }
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    for (const auto& line : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
      lines.push_back(Json::parse(line));
    }
  }
  return lines;
}

TEST(Program, AnswersOverTheSocketAndEndsWhenTheClientCloses) {
  Listener listener;
  Program program = start({std::to_string(listener.port())});
  const int connection = listener.accept();
  ASSERT_GE(connection, 0);
  sendLine(connection, "not json");
  sendLine(connection, R"({"method":"getIsInit","data":null,"id":"getIsInit#1"})");
  const auto lines = readUntil(connection, "getIsInit#1");
  // The first line gets no answer and does not end the connection, so the only result is that of
  // the second.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Json::parse(R"({"method":"getIsInit","data":false,"id":"getIsInit#1","code":0})"));
  ::close(connection);
  EXPECT_EQ(finish(program), 0);
  // What was written stays in the pipe after the program has ended, so it can be read after
  // finish().
  EXPECT_NE(readAll(program.errorOutput).find("dropped a line"), std::string::npos);
}

TEST(Program, SilentMethodsGetNoAnswer) {
  Listener listener;
  Program program = start({std::to_string(listener.port())}, {"LUMVIK_STANDIN_SILENT_METHODS=getProxies,getTraffic"});
  const int connection = listener.accept();
  ASSERT_GE(connection, 0);
  sendLine(connection, R"({"method":"getProxies","data":null,"id":"getProxies#1"})");
  sendLine(connection, R"({"method":"getIsInit","data":null,"id":"getIsInit#2"})");
  const auto lines = readUntil(connection, "getIsInit#2");
  ::shutdown(connection, SHUT_WR);
  // Only the sending side was shut down above. The program sees the end of its input, while
  // anything it still sends can be read until it closes its own side.
  const auto rest = readToEnd(connection);
  for (const auto& line : lines) EXPECT_NE(line["id"], "getProxies#1");
  EXPECT_TRUE(rest.empty());
  ::close(connection);
  EXPECT_EQ(finish(program), 0);
  ::close(program.errorOutput);
}

TEST(Program, TestHooksEndItEarly) {
  {
    Listener listener;
    // The listener is ready, so the exit code 1 comes from the hook and not from a refused
    // connection.
    Program program = start({std::to_string(listener.port())}, {"LUMVIK_STANDIN_EXIT_BEFORE_CONNECT=1"});
    EXPECT_EQ(finish(program), 1);
    ::close(program.errorOutput);
  }
  {
    Listener listener;
    Program program = start({std::to_string(listener.port())}, {"LUMVIK_STANDIN_CRASH_AFTER_MS=0"});
    const int connection = listener.accept();
    ASSERT_GE(connection, 0);
    // A bad argument also ends with 2, so the text on the error output is what identifies the
    // crash.
    EXPECT_EQ(finish(program), 2);
    EXPECT_NE(readAll(program.errorOutput).find("panic"), std::string::npos);
    ::close(connection);
  }
}

TEST(Program, RefusesABadArgument) {
  // In turn: no argument, a port below the range, one above the highest port 65535, a number with
  // trailing text, and one argument too many. No listener is needed, as the program must end
  // before it connects.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"0"}, {"65536"}, {"80x"}, {"1", "2"}}) {
    Program program = start(arguments);
    EXPECT_EQ(finish(program), 2);
    ::close(program.errorOutput);
  }
}

}  // namespace
}  // namespace lumvik
