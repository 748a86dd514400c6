#include <dirent.h>
#include <limits.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "caller/peer_process.h"

namespace lumvik {

namespace {

std::optional<std::string> readLink(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n < 0 || static_cast<size_t>(n) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(n));
}

// "0100007F:B892" as /proc/net/tcp prints an IPv4 endpoint.
bool parseEndpoint(const std::string& text, uint32_t& address, uint16_t& port) {
  unsigned int raw = 0;
  unsigned int rawPort = 0;
  if (std::sscanf(text.c_str(), "%8X:%4X", &raw, &rawPort) != 2) return false;
  address = ntohl(raw);
  port = static_cast<uint16_t>(rawPort);
  return true;
}

// The inode of the peer's socket, asked of the kernel's socket diagnostics for exactly this
// connection.
std::optional<unsigned long> peerSocketInodeByDiag(const ConnectionEndpoints& endpoints) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0U;
  message.request.id.idiag_sport = htons(endpoints.peerPort);
  message.request.id.idiag_dport = htons(endpoints.localPort);
  message.request.id.idiag_src[0] = htonl(endpoints.peerAddress);
  message.request.id.idiag_dst[0] = htonl(endpoints.localAddress);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<unsigned long> inode;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) char reply[8192];
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    if (n > 0) {
      auto* header = reinterpret_cast<nlmsghdr*>(reply);
      int left = static_cast<int>(n);
      for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) break;
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        if (found->idiag_inode != 0) inode = found->idiag_inode;
        break;
      }
    }
  }
  ::close(fd);
  return inode;
}

// The same from the socket table, where the diagnostics are not available.
std::optional<unsigned long> peerSocketInodeByTable(const ConnectionEndpoints& endpoints) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    uint32_t localAddress = 0, remoteAddress = 0;
    uint16_t localPort = 0, remotePort = 0;
    if (!parseEndpoint(local, localAddress, localPort) || !parseEndpoint(remote, remoteAddress, remotePort)) {
      continue;
    }
    if (localAddress == endpoints.peerAddress && localPort == endpoints.peerPort &&
        remoteAddress == endpoints.localAddress && remotePort == endpoints.localPort && inode != 0) {
      return inode;
    }
  }
  return std::nullopt;
}

// The inode of the socket whose local end is the peer's and whose remote end is ours.
std::optional<unsigned long> peerSocketInode(const ConnectionEndpoints& endpoints) {
  if (auto inode = peerSocketInodeByDiag(endpoints)) return inode;
  return peerSocketInodeByTable(endpoints);
}

bool isProcessFolder(const char* name) {
  if (name[0] == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// Whether process `pid` has `socketLink` ("socket:[inode]") among its open files.
bool holdsSocket(const std::string& pid, const std::string& socketLink) {
  const std::string fdFolder = "/proc/" + pid + "/fd";
  DIR* descriptors = ::opendir(fdFolder.c_str());
  if (descriptors == nullptr) return false;
  bool holds = false;
  while (const dirent* fd = ::readdir(descriptors)) {
    if (fd->d_name[0] == '.') continue;
    if (readLink(fdFolder + "/" + fd->d_name) == socketLink) {
      holds = true;
      break;
    }
  }
  ::closedir(descriptors);
  return holds;
}

// When the process started (clock ticks after boot): with the number, it names one process,
// never a later one that reuses the number.
std::optional<unsigned long long> startTime(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // The name in parentheses may hold anything; the fields after it are plain. The start time
  // is the 22nd field, the 20th after the name.
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  for (int i = 0; i < 19; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  return ticks;
}

// The processes that held the connection at accept, each named by its number and start time.
class PeerProcesses final : public CallerIdentity {
 public:
  struct Holder {
    std::string pid;
    unsigned long long started;
    std::string image;
  };

  explicit PeerProcesses(std::string socketLink) : socketLink_(std::move(socketLink)) {}

  void add(Holder holder) { holders_.push_back(std::move(holder)); }
  [[nodiscard]] bool empty() const { return holders_.empty(); }

  // Each process is the same, runs the same image and still holds the connection.
  [[nodiscard]] bool stillAllowed() const override {
    for (const auto& holder : holders_) {
      if (startTime(holder.pid) != holder.started) return false;
      if (readLink("/proc/" + holder.pid + "/exe") != holder.image) return false;
      if (!holdsSocket(holder.pid, socketLink_)) return false;
    }
    return !holders_.empty();
  }

 private:
  std::string socketLink_;
  std::vector<Holder> holders_;
};

}  // namespace

std::shared_ptr<const CallerIdentity> identifyPeer(const ConnectionEndpoints& endpoints,
                                                   const ImageFilter& allowed) {
  const auto inode = peerSocketInode(endpoints);
  if (!inode) return nullptr;
  const std::string socketLink = "socket:[" + std::to_string(*inode) + "]";
  const std::string self = std::to_string(::getpid());

  // First the processes that run an allowed image (one link each): unless one of them holds
  // the socket, the caller is someone else, found without reading every process's files.
  std::vector<std::string> processes;
  bool candidateHolds = false;
  if (DIR* folder = ::opendir("/proc")) {
    while (const dirent* process = ::readdir(folder)) {
      if (!isProcessFolder(process->d_name) || process->d_name == self) continue;
      processes.emplace_back(process->d_name);
      if (candidateHolds) continue;
      const auto image = readLink("/proc/" + processes.back() + "/exe");
      candidateHolds = image && allowed(*image) && holdsSocket(processes.back(), socketLink);
    }
    ::closedir(folder);
  }
  if (!candidateHolds) return nullptr;

  // Then every holder, each of which must run an allowed image.
  auto identity = std::make_shared<PeerProcesses>(socketLink);
  for (const auto& pid : processes) {
    if (!holdsSocket(pid, socketLink)) continue;
    // Name the process, then confirm that the one so named holds the socket and read its image.
    const auto started = startTime(pid);
    const auto image = readLink("/proc/" + pid + "/exe");
    if (!started || !image || !allowed(*image) || !holdsSocket(pid, socketLink) || startTime(pid) != started) {
      return nullptr;  // one holder that is not the client is enough
    }
    identity->add({pid, *started, *image});
  }
  if (identity->empty()) return nullptr;
  return identity;
}

std::string currentExecutablePath() { return readLink("/proc/self/exe").value_or(std::string()); }

std::string canonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

bool sameImage(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

}  // namespace lumvik
