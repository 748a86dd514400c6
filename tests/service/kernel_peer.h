#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumvik::test {

// The loopback server that started test kernels connect back to, as the client's kernel
// socket would be. Each kernel announces its process id; the peer can make it write to its
// error output and sees when it ends (its connection closes).
class KernelPeer {
 public:
  KernelPeer();
  ~KernelPeer();
  KernelPeer(const KernelPeer&) = delete;
  KernelPeer& operator=(const KernelPeer&) = delete;

  [[nodiscard]] std::string arg() const { return std::to_string(port_); }

  // Waits until `count` kernels have connected in all.
  [[nodiscard]] bool waitForConnections(size_t count, int timeoutMs);
  [[nodiscard]] std::vector<long> pids() const;
  [[nodiscard]] size_t connectedCount() const;
  [[nodiscard]] size_t aliveCount() const;
  [[nodiscard]] bool waitClosed(long pid, int timeoutMs);
  [[nodiscard]] bool waitAliveCount(size_t count, int timeoutMs);
  // Makes the kernel write `bytes` to its error output and waits until it has.
  [[nodiscard]] bool writeError(long pid, const std::string& bytes, int timeoutMs = 10000);
  void exitKernel(long pid, int code);

 private:
  struct Kernel {
    int fd = -1;
    long pid = 0;
    bool closed = false;
    size_t acknowledged = 0;
  };
  void acceptLoop();
  void readLoop(size_t index);
  Kernel* find(long pid);

  int listenFd_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Kernel> kernels_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
  bool stopping_ = false;
};

}  // namespace lumvik::test
