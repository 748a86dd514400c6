#include "core/peer_check.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

#pragma comment(lib, "iphlpapi.lib")
#pragma comment(lib, "ws2_32.lib")

// The owning process of the connection 127.0.0.1:peerPort -> 127.0.0.1:serverPort
// from the system's TCP table.
PeerOwner loopbackPeerOwner(quint16 peerPort, quint16 serverPort, qint64 pid) {
  if (pid <= 0) return PeerOwner::unknown;
  DWORD size = 0;
  if (GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) !=
      ERROR_INSUFFICIENT_BUFFER)
    return PeerOwner::unknown;
  std::vector<unsigned char> buffer(size);
  auto* table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  if (GetExtendedTcpTable(table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) != NO_ERROR)
    return PeerOwner::unknown;
  const DWORD loopback = htonl(INADDR_LOOPBACK);
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const auto& row = table->table[i];
    if (row.dwLocalAddr == loopback && ntohs(static_cast<u_short>(row.dwLocalPort)) == peerPort &&
        row.dwRemoteAddr == loopback && ntohs(static_cast<u_short>(row.dwRemotePort)) == serverPort)
      return row.dwOwningPid == static_cast<DWORD>(pid) ? PeerOwner::matches : PeerOwner::differs;
  }
  return PeerOwner::unknown;
}
