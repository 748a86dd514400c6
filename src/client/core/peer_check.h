#pragma once

// Tells whether the far end of an accepted loopback TCP connection belongs to a
// given process, so the kernel bridge accepts only the kernel it started.

#include <QString>
#include <QtGlobal>

enum class PeerOwner { matches, differs, unknown };

// `peerPort` is the port of the connecting side, `serverPort` that of the
// client's server socket (both on 127.0.0.1); `pid` the started kernel's id.
// `unknown` when the system cannot tell (no rights to look, no such table).
[[nodiscard]] PeerOwner loopbackPeerOwner(quint16 peerPort, quint16 serverPort, qint64 pid);

// Whether the connecting side of the same connection belongs to a process whose
// program is the file `image` (a kernel started by the helper service, whose
// process id the client does not know). `unknown` when the system cannot tell.
[[nodiscard]] PeerOwner loopbackPeerImage(quint16 peerPort, quint16 serverPort, const QString& image);
