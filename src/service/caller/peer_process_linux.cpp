#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <sstream>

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

// The inode of the socket whose local end is the peer's and whose remote end is ours.
std::optional<unsigned long> peerSocketInode(const ConnectionEndpoints& endpoints) {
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

}  // namespace

std::optional<std::vector<std::string>> peerProcessImages(const ConnectionEndpoints& endpoints) {
  const auto inode = peerSocketInode(endpoints);
  if (!inode) return std::nullopt;
  const std::string wanted = "socket:[" + std::to_string(*inode) + "]";

  std::vector<std::string> images;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return std::nullopt;
  while (const dirent* process = ::readdir(processes)) {
    const std::string pid = process->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fdFolder = "/proc/" + pid + "/fd";
    DIR* descriptors = ::opendir(fdFolder.c_str());
    if (descriptors == nullptr) continue;
    bool holds = false;
    while (const dirent* fd = ::readdir(descriptors)) {
      if (fd->d_name[0] == '.') continue;
      if (readLink(fdFolder + "/" + fd->d_name) == wanted) {
        holds = true;
        break;
      }
    }
    ::closedir(descriptors);
    if (!holds) continue;
    // A holder whose image cannot be read (or was replaced on disk) fails the check.
    images.push_back(readLink("/proc/" + pid + "/exe").value_or(std::string()));
  }
  ::closedir(processes);
  if (images.empty()) return std::nullopt;
  return images;
}

std::string currentExecutablePath() { return readLink("/proc/self/exe").value_or(std::string()); }

std::string canonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

bool sameImage(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

}  // namespace lumvik
