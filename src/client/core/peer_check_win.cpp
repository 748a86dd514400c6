/*
 * Looks up the process that owns the connecting end of a loopback connection in the system's IPv4
 * TCP table. loopbackPeerOwner compares its id with a given one, while loopbackPeerImage compares
 * its program path with a file. Owner 0 means unknown to both.
 */
#include "core/peer_check.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#pragma comment(lib, "iphlpapi.lib")
#pragma comment(lib, "ws2_32.lib")

namespace {

// The owning process of the connection 127.0.0.1:peerPort -> 127.0.0.1:serverPort
// from the system's TCP table; 0 when it is not listed.
DWORD peerProcess(quint16 peerPort, quint16 serverPort) {
  DWORD size = 0;
  // The first call has no buffer and must fail; it only reports the size needed.
  if (GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) !=
      ERROR_INSUFFICIENT_BUFFER)
    return 0;
  std::vector<unsigned char> buffer(size);
  auto* table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  // If the table outgrew the buffer in between, this fails and the owner counts as unknown.
  if (GetExtendedTcpTable(table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) != NO_ERROR)
    return 0;
  const DWORD loopback = htonl(INADDR_LOOPBACK);
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const auto& row = table->table[i];
    // Ports are in network order in the low 16 bits: 8080 (0x1F90) reads as 0x901F on a
    // little-endian machine until ntohs swaps it.
    if (row.dwLocalAddr == loopback && ntohs(static_cast<u_short>(row.dwLocalPort)) == peerPort &&
        row.dwRemoteAddr == loopback && ntohs(static_cast<u_short>(row.dwRemotePort)) == serverPort)
      return row.dwOwningPid;
  }
  return 0;
}

}  // namespace

PeerOwner loopbackPeerOwner(quint16 peerPort, quint16 serverPort, qint64 pid) {
  if (pid <= 0) return PeerOwner::unknown;
  const DWORD owner = peerProcess(peerPort, serverPort);
  if (owner == 0) return PeerOwner::unknown;
  return owner == static_cast<DWORD>(pid) ? PeerOwner::matches : PeerOwner::differs;
}

PeerOwner loopbackPeerImage(quint16 peerPort, quint16 serverPort, const QString& image) {
  const DWORD owner = peerProcess(peerPort, serverPort);
  if (owner == 0) return PeerOwner::unknown;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
  if (!process) return PeerOwner::unknown;
  wchar_t path[32768];
  // Counted in characters, not bytes: the capacity going in, the path's length coming out.
  DWORD length = sizeof path / sizeof path[0];
  const BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  if (!named) return PeerOwner::unknown;
  const QString program = QString::fromWCharArray(path, static_cast<qsizetype>(length));
  // Same separators as the system's path; case is ignored below.
  const QString expected = QDir::toNativeSeparators(QFileInfo(image).absoluteFilePath());
  return program.compare(expected, Qt::CaseInsensitive) == 0 ? PeerOwner::matches : PeerOwner::differs;
}
