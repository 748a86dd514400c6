#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "caller/peer_process.h"
#include "common/wide.h"

namespace lumvik {

namespace {

constexpr DWORD kMaxPath = 32768;

std::optional<std::string> imageOfProcess(HANDLE process) {
  std::wstring path(kMaxPath, L'\0');
  DWORD length = kMaxPath;
  if (!::QueryFullProcessImageNameW(process, 0, path.data(), &length)) return std::nullopt;
  path.resize(length);
  return narrow(path);
}

// The owner process of the connection at accept, kept open: a process handle names that one
// process for as long as it is held, and a process cannot replace its image.
class OwnerProcess final : public CallerIdentity {
 public:
  OwnerProcess(HANDLE process, std::string image) : process_(process), image_(std::move(image)) {}
  ~OwnerProcess() override { ::CloseHandle(process_); }
  OwnerProcess(const OwnerProcess&) = delete;
  OwnerProcess& operator=(const OwnerProcess&) = delete;

  [[nodiscard]] bool stillAllowed() const override {
    if (::WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return false;
    return imageOfProcess(process_) == image_;
  }

 private:
  HANDLE process_;
  std::string image_;
};

std::optional<DWORD> ownerOf(const ConnectionEndpoints& endpoints) {
  std::vector<char> storage;
  DWORD size = 0;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  // The table can grow between the size query and the read while other programs open
  // connections: read into a buffer with room to spare, a few times if need be.
  for (int attempt = 0; attempt < 8 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    if (attempt > 0) size += size / 2 + 4096;
    storage.resize(size);
    result = ::GetExtendedTcpTable(storage.empty() ? nullptr : storage.data(), &size, FALSE, AF_INET,
                                   TCP_TABLE_OWNER_PID_ALL, 0);
  }
  if (result != NO_ERROR) return std::nullopt;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(storage.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    const uint32_t localAddress = ntohl(row.dwLocalAddr);
    const auto localPort = ntohs(static_cast<u_short>(row.dwLocalPort));
    const uint32_t remoteAddress = ntohl(row.dwRemoteAddr);
    const auto remotePort = ntohs(static_cast<u_short>(row.dwRemotePort));
    if (localAddress == endpoints.peerAddress && localPort == endpoints.peerPort &&
        remoteAddress == endpoints.localAddress && remotePort == endpoints.localPort) {
      return row.dwOwningPid;
    }
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const CallerIdentity> identifyPeer(const ConnectionEndpoints& endpoints,
                                                   const ImageFilter& allowed) {
  // A connection just accepted can be missing from the table for a moment on a busy
  // system; a missing row is asked again before the caller counts as unknown.
  auto pid = ownerOf(endpoints);
  for (int attempt = 0; !pid && attempt < 5; ++attempt) {
    ::Sleep(20);
    pid = ownerOf(endpoints);
  }
  if (!pid) return nullptr;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, *pid);
  if (process == nullptr) return nullptr;
  const auto image = imageOfProcess(process);
  // The handle was opened after the table was read: the owner must still own the connection.
  if (!image || !allowed(*image) || ownerOf(endpoints) != pid) {
    ::CloseHandle(process);
    return nullptr;
  }
  return std::make_shared<OwnerProcess>(process, *image);
}

std::string currentExecutablePath() {
  std::wstring path(kMaxPath, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), kMaxPath);
  path.resize(length);
  return narrow(path);
}

std::string canonicalPath(const std::string& path) {
  const std::wstring wide = widen(path);
  std::wstring full(kMaxPath, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), kMaxPath, full.data(), nullptr);
  if (length == 0 || length >= kMaxPath) return path;
  full.resize(length);
  return narrow(full);
}

bool sameImage(const std::string& a, const std::string& b) {
  if (a.empty()) return false;
  const std::wstring wa = widen(a);
  const std::wstring wb = widen(b);
  return ::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace lumvik
