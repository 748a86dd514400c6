#pragma once

// The start-up benchmarks' configuration storage: an address for the account
// gate's configuration download that never answers. A released client has its
// storage addresses set, so its gate starts the download (network manager,
// TLS) and shows its loading screen until the answer comes; without an
// address the gate fails at once and the first frame would be its error
// screen. The socket listens and never accepts: the system completes the
// connection, the client's TLS handshake waits, and the gate stays on its
// loading screen for the whole measurement.

#include <QString>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

class SilentStorage final {
 public:
  SilentStorage() {
    // Not inherited: only the client's connection reaches it.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, SOMAXCONN) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentStorage() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentStorage(const SilentStorage&) = delete;
  SilentStorage& operator=(const SilentStorage&) = delete;

  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  [[nodiscard]] QString url() const { return QStringLiteral("https://127.0.0.1:%1/config").arg(port_); }
  // The client's setting for its storage addresses, as "NAME=value".
  [[nodiscard]] std::string environment() const { return "NORVALE_ACCEL_CONFIG_URLS=" + url().toStdString(); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace bench
