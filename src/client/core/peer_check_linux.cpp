/*
 * Finds who holds the connecting end of a loopback TCP connection through its socket inode. The
 * inode comes from /proc/net/tcp, or else /proc/net/tcp6, and is then looked for among the
 * descriptor links in /proc/<pid>/fd. loopbackPeerOwner searches one given process;
 * loopbackPeerImage walks the numeric entries of /proc and compares the holder's program with a
 * file. Without an inode both answer unknown.
 */
#include "core/peer_check.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cstring>
#include <optional>

namespace {

// The socket inode of the connection 127.0.0.1:peerPort -> 127.0.0.1:serverPort
// from one of the kernel's connection tables (IPv4, or IPv4-mapped IPv6).
std::optional<QByteArray> connectionInode(const QString& table, const QByteArray& local,
                                          const QByteArray& remote) {
  QFile file(table);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The first line is the header.
  file.readLine();
  while (!file.atEnd()) {
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
    if (fields.size() < 10) continue;
    // The connecting socket's own row has the peer's port as local; the accepted socket's row has
    // the two swapped.
    if (fields.at(1).toUpper() == local && fields.at(2).toUpper() == remote) return fields.at(9);
  }
  return std::nullopt;
}

// The address as the kernel prints it: the 32-bit word in host order, hex.
QByteArray loopbackWord() {
  const unsigned char bytes[4] = {127, 0, 0, 1};
  quint32 word = 0;
  // Copying the bytes keeps the machine's order: a little-endian one gives 0100007F.
  std::memcpy(&word, bytes, sizeof word);
  return QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
}

QByteArray endpoint(const QByteArray& address, quint16 port) {
  // Four hex digits, zero-padded: port 80 becomes 0050, port 8080 becomes 1F90.
  return address + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

// The socket inode of 127.0.0.1:peerPort -> 127.0.0.1:serverPort, if listed.
std::optional<QByteArray> peerInode(quint16 peerPort, quint16 serverPort) {
  const QByteArray v4 = loopbackWord();
  const QByteArray mapped = QByteArray("0000000000000000FFFF0000") + v4;
  auto inode = connectionInode(QStringLiteral("/proc/net/tcp"), endpoint(v4, peerPort),
                               endpoint(v4, serverPort));
  if (!inode)
    inode = connectionInode(QStringLiteral("/proc/net/tcp6"), endpoint(mapped, peerPort),
                            endpoint(mapped, serverPort));
  // Inode 0 names no socket, as for a connection that no process holds any longer.
  if (!inode || *inode == "0") return std::nullopt;
  return inode;
}

bool holdsSocket(const QDir& fds, const QString& wanted) {
  // Socket links point at no real file, so QDir lists them only with the System filter.
  const QStringList entries = fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files);
  for (const auto& entry : entries) {
    if (QFile::symLinkTarget(fds.filePath(entry)).endsWith(wanted)) return true;
  }
  return false;
}

}  // namespace

PeerOwner loopbackPeerOwner(quint16 peerPort, quint16 serverPort, qint64 pid) {
  if (pid <= 0) return PeerOwner::unknown;
  const auto inode = peerInode(peerPort, serverPort);
  if (!inode) return PeerOwner::unknown;

  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  if (!fds.exists()) return PeerOwner::differs;  // the kernel is gone
  const QStringList entries = fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files);
  // An empty list proves nothing if the directory could not be read.
  if (entries.isEmpty() && !QFileInfo(fds.path()).isReadable()) return PeerOwner::unknown;
  // symLinkTarget may put a directory before the target, so only the ending is compared; the
  // opening bracket keeps 123 from matching 9123.
  const QString wanted = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(*inode));
  for (const auto& entry : entries) {
    if (QFile::symLinkTarget(fds.filePath(entry)).endsWith(wanted)) return PeerOwner::matches;
  }
  return PeerOwner::differs;
}

PeerOwner loopbackPeerImage(quint16 peerPort, quint16 serverPort, const QString& image) {
  const auto inode = peerInode(peerPort, serverPort);
  if (!inode) return PeerOwner::unknown;
  const QString wanted = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(*inode));
  // Resolves symbolic links, as the exe link names the real file; empty if the file does not
  // exist, which then gives differs.
  const QString expected = QFileInfo(image).canonicalFilePath();
  const QDir proc(QStringLiteral("/proc"));
  for (const auto& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    entry.toLongLong(&numeric);
    if (!numeric) continue;
    const QDir fds(proc.filePath(entry + QStringLiteral("/fd")));
    if (!holdsSocket(fds, wanted)) continue;
    const QString program = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/exe")));
    if (program.isEmpty()) return PeerOwner::unknown;
    // The first process found holding the socket decides; later ones are not looked at.
    return !expected.isEmpty() && program == expected ? PeerOwner::matches : PeerOwner::differs;
  }
  // The holder's descriptors are not readable here (another user's process).
  return PeerOwner::unknown;
}
