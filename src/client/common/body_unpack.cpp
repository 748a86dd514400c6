/*
 * Turns the pieces of a downloaded body into one byte array, by joining them or by inflating them
 * with zlib. unpackBody() chooses by the encoding's name and makes a new Inflater for each
 * attempt, since one object holds the state of one stream. The limit counts unpacked bytes and is
 * checked while inflating, so a small input cannot swell far past it. Failures come back in the
 * result.
 */
#include "common/body_unpack.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

using Failure = UnpackedBody::Failure;

// zlib's window bits: a zlib or gzip stream, told apart by its header; or a
// raw deflate stream (some servers send "deflate" so).
constexpr int kZlibOrGzip = 15 + 32;
// Negative window bits tell zlib to expect neither header nor trailer.
constexpr int kRawDeflate = -15;
// The most zlib takes or gives in one call.
constexpr qsizetype kStep = qsizetype{1} << 20;

UnpackedBody joined(const QByteArrayList& pieces, qint64 limit) {
  qsizetype total = 0;
  for (const auto& piece : pieces) total += piece.size();
  if (total > limit) return {{}, Failure::tooLarge, {}};
  QByteArray body;
  body.reserve(total);
  for (const auto& piece : pieces) body.append(piece);
  return {std::move(body), Failure::none, {}};
}

class Inflater {
 public:
  // inflateInit2 reads the allocator and input fields, so `stream_` must be zeroed beforehand;
  // zeros select zlib's own allocator.
  explicit Inflater(int windowBits) { ready_ = inflateInit2(&stream_, windowBits) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  // A copy would share zlib's internal state, and both destructors would release it.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Unpacks every piece into `out`, at most `limit` bytes.
  UnpackedBody run(const QByteArrayList& pieces, qint64 limit) {
    if (!ready_) return {{}, Failure::corrupt, QStringLiteral("the unpacker could not start")};
    QByteArray out;
    qsizetype packed = 0;
    for (const auto& piece : pieces) packed += piece.size();
    // Text packs to about a fifth of its size; room grows as needed.
    out.reserve(static_cast<qsizetype>(std::min<qint64>(limit + 1, qint64{packed} * 5 + 1024)));
    bool ended = false;
    // Stays true once a second member is tried. inflateReset() sets total_out back to 0, so the
    // two together recognise trailing bytes that never produced output.
    bool afterMember = false;
    for (const auto& piece : pieces) {
      for (qsizetype at = 0; at < piece.size();) {
        if (ended) {
          // Another gzip member may follow the first.
          if (inflateReset(&stream_) != Z_OK) return corrupt();
          ended = false;
          afterMember = true;
        }
        const qsizetype taken = std::min(kStep, piece.size() - at);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData() + at));
        stream_.avail_in = static_cast<uInt>(taken);
        while (stream_.avail_in > 0 && !ended) {
          if (out.size() > limit) return {{}, Failure::tooLarge, {}};
          const qsizetype before = out.size();
          // One byte beyond the limit is allowed, as proof of excess: with a limit of 10, a body
          // of 10 bytes passes and an 11th makes it tooLarge. The check above keeps `room` at 1 or
          // more.
          const qsizetype room = std::min<qint64>(kStep, limit + 1 - before);
          out.resize(before + room);
          stream_.next_out = reinterpret_cast<Bytef*>(out.data() + before);
          stream_.avail_out = static_cast<uInt>(room);
          const int result = inflate(&stream_, Z_NO_FLUSH);
          out.resize(before + room - static_cast<qsizetype>(stream_.avail_out));
          if (result == Z_STREAM_END) {
            ended = true;
          } else if (result == Z_DATA_ERROR && afterMember && stream_.total_out == 0) {
            // Bytes after the last member that start no new one: left aside, as gzip does.
            return {std::move(out), Failure::none, {}};
          } else if (result != Z_OK && !(result == Z_BUF_ERROR && stream_.avail_out == 0)) {
            // Z_BUF_ERROR with the output full does not come here: it only asks for more room,
            // which the next round gives.
            return corrupt();
          }
        }
        // Input left over when a member ends is visited again: 1000 bytes given with 200 unread
        // advance `at` by 800.
        at += taken - static_cast<qsizetype>(stream_.avail_in);
        if (out.size() > limit) return {{}, Failure::tooLarge, {}};
      }
    }
    // Also the result for empty input, which never enters the loop.
    if (!ended) return {{}, Failure::corrupt, QStringLiteral("the packed stream ends before its end")};
    return {std::move(out), Failure::none, {}};
  }

 private:
  UnpackedBody corrupt() const {
    return {{}, Failure::corrupt,
            stream_.msg ? QString::fromLatin1(stream_.msg) : QStringLiteral("the packed stream is damaged")};
  }

  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

UnpackedBody unpackBody(const QByteArrayList& pieces, QByteArrayView encoding, qint64 limit) {
  const QByteArray name = encoding.toByteArray().trimmed().toLower();
  if (name.isEmpty() || name == "identity") return joined(pieces, limit);
  if (name == "gzip" || name == "x-gzip") return Inflater(kZlibOrGzip).run(pieces, limit);
  if (name == "deflate") {
    // The header decides: only a corrupt result leads to the raw attempt, which rereads the
    // untouched pieces. If that is corrupt too, the first attempt's reason is reported.
    UnpackedBody wrapped = Inflater(kZlibOrGzip).run(pieces, limit);
    if (wrapped.failure != Failure::corrupt) return wrapped;
    UnpackedBody raw = Inflater(kRawDeflate).run(pieces, limit);
    return raw.failure == Failure::none || raw.failure == Failure::tooLarge ? raw : wrapped;
  }
  return {{}, Failure::unknownEncoding, QString::fromLatin1(name)};
}
