#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "common/native_handle.h"
#include "process/program_file.h"

namespace lumvik {

// The service's read end of a started program's error-output pipe.
class PipeReadEnd {
 public:
  explicit PipeReadEnd(NativeHandle handle) : handle_(handle) {}
  PipeReadEnd(PipeReadEnd&& other) noexcept;
  PipeReadEnd& operator=(PipeReadEnd&& other) noexcept;
  PipeReadEnd(const PipeReadEnd&) = delete;
  PipeReadEnd& operator=(const PipeReadEnd&) = delete;
  ~PipeReadEnd();

  // Bytes read into `buffer`: more than 0, 0 once every writer is gone, -1 when the read failed.
  // Interrupted reads are repeated.
  [[nodiscard]] long read(char* buffer, size_t size);

 private:
  void close();
  NativeHandle handle_;
};

// A started program, recorded until it is terminated.
class ChildProcess {
 public:
#ifdef _WIN32
  ChildProcess(void* process, void* thread) : process_(process), thread_(thread) {}
#else
  explicit ChildProcess(int pid) : pid_(pid) {}
#endif
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Releases the handles only: a program that is not terminated keeps running.
  ~ChildProcess();

  // Terminates the program (exit code 1 on Windows, SIGKILL on POSIX), waits without a time
  // limit for its end and releases it. Failures are ignored: a program that has already ended
  // is simply collected.
  void terminateAndWait();

  [[nodiscard]] long processId() const;

 private:
  void release();
#ifdef _WIN32
  void* process_;
  void* thread_;
#else
  int pid_;
#endif
};

struct SpawnedProgram {
  ChildProcess child;
  PipeReadEnd errorOutput;
};

// Starts the opened program with `arg` as its one argument, without a shell. The program
// inherits the environment, the working directory, standard input and standard output; its
// standard error goes to a new pipe. On failure, the system's error code.
[[nodiscard]] std::variant<SpawnedProgram, int> spawnProgram(const ProgramFile& file,
                                                             const std::string& arg);

}  // namespace lumvik
