#pragma once

// The body of a download sent packed ("Content-Encoding: gzip" or "deflate"),
// unpacked with zlib. The client asks for these encodings itself and unpacks
// the body once the transfer ended, on a worker thread: unpacked as it arrives
// (by the network access manager), tens of megabytes would be unpacked on the
// interface thread and hold the window.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The encodings a download asks for ("Accept-Encoding").
inline constexpr char kAcceptedEncodings[] = "gzip, deflate";

struct UnpackedBody {
  enum class Failure {
    none,
    // It unpacks to more than the limit allows; unpacking stopped there.
    tooLarge,
    // Not a stream of its encoding, or one cut short; `reason` says how.
    corrupt,
    // An encoding that was not asked for; `reason` names it.
    unknownEncoding,
  };
  QByteArray body;
  Failure failure = Failure::none;
  QString reason;
};

// The body that `pieces` (as they arrived, in order) carry in `encoding` (the
// answer's Content-Encoding; empty or "identity" for a plain body): unpacked,
// and never more than `limit` bytes. Blocking: runs on a worker thread.
[[nodiscard]] UnpackedBody unpackBody(const QByteArrayList& pieces, QByteArrayView encoding, qint64 limit);
