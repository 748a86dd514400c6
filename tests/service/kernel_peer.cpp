/*
 * Accepts connections from test kernels and follows each one on its own reader thread. Kernels
 * send text lines, "pid N" first and "ok" after each error write, and receive "err" with hex bytes
 * or "exit" with a code. Reader threads record this in kernels_ under mutex_ and signal changed_,
 * on which the wait methods sleep. Entries stay in the list after a kernel ends, so indexes and
 * accept order hold for the peer's whole life.
 */
#include "kernel_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace lumvik::test {

namespace {

// Hex keeps line feeds and other raw bytes from breaking the line protocol: "a\n" becomes "610a".
// The casts matter because a negative char would give a negative index.
std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return text;
}

}  // namespace

KernelPeer::KernelPeer() {
  // writeError holds a pointer to an entry while it waits, and acceptLoop may add entries
  // meanwhile. The reserved room keeps such pointers valid for up to 4096 connections.
  kernels_.reserve(4096);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 512) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the kernel peer cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listening socket at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

KernelPeer::~KernelPeer() {
  {
    // The lock is released before the joins below, because the reader threads need it to record
    // the end and return.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    // Kernels end when their connection does.
    for (auto& kernel : kernels_) ::shutdown(kernel.fd, SHUT_RDWR);
  }
  ::shutdown(listenFd_, SHUT_RDWR);
  // The acceptor is joined first so that threads_ can no longer grow while it is walked. The
  // descriptors are closed after the readers have ended, so no reader is left using a number that
  // may be given out again.
  acceptor_.join();
  for (auto& thread : threads_) thread.join();
  for (auto& kernel : kernels_) ::close(kernel.fd);
  ::close(listenFd_);
}

void KernelPeer::acceptLoop() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    const std::lock_guard lock(mutex_);
    // A connection accepted after stopping_ was set missed the shutdown pass; a reader for it
    // could block the destructor's join.
    if (fd < 0 || stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    kernels_.push_back(Kernel{fd});
    threads_.emplace_back([this, index = kernels_.size() - 1] { readLoop(index); });
  }
}

void KernelPeer::readLoop(size_t index) {
  int fd = 0;
  {
    const std::lock_guard lock(mutex_);
    fd = kernels_[index].fd;
  }
  std::string buffer;
  char chunk[256];
  for (;;) {
    // Receiving happens without the lock, so a quiet kernel does not hold up the others.
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    const std::lock_guard lock(mutex_);
    if (n <= 0) {
      kernels_[index].closed = true;
      changed_.notify_all();
      return;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    // A single receive may hold part of a line or several lines; an incomplete tail stays in the
    // buffer for the next one.
    for (size_t feed = buffer.find('\n'); feed != std::string::npos; feed = buffer.find('\n')) {
      const std::string line = buffer.substr(0, feed);
      buffer.erase(0, feed + 1);
      if (line.rfind("pid ", 0) == 0) kernels_[index].pid = std::stol(line.substr(4));
      if (line == "ok") ++kernels_[index].acknowledged;
    }
    changed_.notify_all();
  }
}

// The caller must hold mutex_. A kernel that has not announced itself yet has pid 0.
KernelPeer::Kernel* KernelPeer::find(long pid) {
  for (auto& kernel : kernels_) {
    if (kernel.pid == pid) return &kernel;
  }
  return nullptr;
}

bool KernelPeer::waitForConnections(size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    size_t announced = 0;
    // Counts kernels whose pid line has arrived, not mere connections, so that pids() has real
    // values for them afterwards. Ended kernels still count.
    for (const auto& kernel : kernels_) announced += kernel.pid != 0 ? 1 : 0;
    return announced >= count;
  });
}

std::vector<long> KernelPeer::pids() const {
  const std::lock_guard lock(mutex_);
  std::vector<long> result;
  for (const auto& kernel : kernels_) result.push_back(kernel.pid);
  return result;
}

// Covers every connection accepted so far, ended ones included.
size_t KernelPeer::connectedCount() const {
  const std::lock_guard lock(mutex_);
  return kernels_.size();
}

size_t KernelPeer::aliveCount() const {
  const std::lock_guard lock(mutex_);
  size_t alive = 0;
  for (const auto& kernel : kernels_) alive += kernel.closed ? 0 : 1;
  return alive;
}

bool KernelPeer::waitClosed(long pid, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    // Looked up on every wake-up, since the kernel may announce its pid during the wait. An
    // unknown pid ends in a timeout and false.
    const Kernel* kernel = find(pid);
    return kernel != nullptr && kernel->closed;
  });
}

bool KernelPeer::waitAliveCount(size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    size_t alive = 0;
    for (const auto& kernel : kernels_) alive += kernel.closed ? 0 : 1;
    // The match is exact, so waiting for 0 succeeds at once if no kernel has connected.
    return alive == count;
  });
}

bool KernelPeer::writeError(long pid, const std::string& bytes, int timeoutMs) {
  std::unique_lock lock(mutex_);
  Kernel* kernel = find(pid);
  if (kernel == nullptr) return false;
  // Taken before the send and under the lock, so the "ok" for this write cannot be counted before
  // the wait begins.
  const size_t before = kernel->acknowledged;
  const std::string line = "err " + hex(bytes) + "\n";
  ::send(kernel->fd, line.data(), line.size(), MSG_NOSIGNAL);
  // The end of the connection also ends the wait, but the result is then false, even if the
  // acknowledgement came first.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return kernel->acknowledged > before || kernel->closed; }) &&
         !kernel->closed;
}

// Sends the order without waiting; waitClosed tells when the kernel is gone. An unknown pid is
// ignored.
void KernelPeer::exitKernel(long pid, int code) {
  const std::lock_guard lock(mutex_);
  if (Kernel* kernel = find(pid)) {
    const std::string line = "exit " + std::to_string(code) + "\n";
    ::send(kernel->fd, line.data(), line.size(), MSG_NOSIGNAL);
  }
}

}  // namespace lumvik::test
