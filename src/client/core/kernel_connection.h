#pragma once

// One accepted kernel connection: reads the socket's byte stream line by line,
// decodes every line into an `ActionResult` and hands it on; writes request
// lines. Lines that cannot be decoded are logged and skipped. A long line (a
// whole configuration can be tens of megabytes) is decoded on a worker thread,
// so the window keeps drawing; results are still handed on in the order their
// lines came, and the end of the stream follows the last of them.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/line_decoder.h"
#include "models/core/action.h"

class KernelConnection : public QObject {
  Q_OBJECT

 public:
  // Lines longer than this are joined, checked and decoded away from the
  // interface thread.
  static constexpr std::size_t kWorkerLineBytes = std::size_t{256} << 10;
  // The most read in one turn of the event loop; the rest is read in the next.
  static constexpr qint64 kReadPerTurn = qint64{2} << 20;

  struct Handlers {
    std::function<void(ActionResult&&)> onResult;
    // Called once, when the incoming stream ends (the kernel closed, died, or
    // the connection was closed here).
    std::function<void()> onEnded;
  };

  // Takes ownership of `socket`.
  KernelConnection(QTcpSocket* socket, Handlers handlers, std::size_t maxLineBytes,
                   QObject* parent = nullptr);
  ~KernelConnection() override;

  // True while the socket is connected.
  [[nodiscard]] bool isOpen() const;
  // Writes the line and a line feed; false when the connection is no longer open.
  // With `now` the line leaves at once (unless earlier lines still wait to
  // leave: it follows them). Otherwise it leaves at the next turn of the event
  // loop, together with every line written in this turn: a burst of requests
  // costs one send rather than one each.
  bool writeLine(std::string line, bool now);
  // Closes the connection; the end is reported like any other.
  void close();

  [[nodiscard]] quint16 peerPort() const;

 private:
  // Reads up to a turn's share of what arrived, and asks for another turn
  // while more waits; once the kernel's side has ended and everything is
  // read, finishes the stream.
  void readAvailable();
  void finishStream();
  void handleItems(std::vector<LineDecoder::Item> items);
  // A short line.
  void handleLine(const std::string& line);
  // Queues a line's decoding running on a worker; its result is handed on in turn.
  void queueDecoding(QFuture<std::optional<ActionResult>> decoding);
  // Hands on the decoded lines at the head of the queue, up to the first one
  // still being decoded; reports a held-back end once the queue is empty.
  void deliverDecoded();
  void deliver(ActionResult&& result);
  // The kernel's side ended: what it wrote last is read, a last line without
  // its line feed included, before the end is reported.
  void streamEnded();
  void reportEnd();

  QPointer<QTcpSocket> socket_;
  Handlers handlers_;
  LineDecoder decoder_;
  bool ended_ = false;
  // Lines behind a long one, decoded or not, in arrival order.
  std::deque<QFuture<std::optional<ActionResult>>> queue_;
  // The stream ended while lines were still being decoded.
  bool endHeld_ = false;
  // The kernel's side ended; what it sent may still wait to be read.
  bool streamDone_ = false;
  bool readQueued_ = false;
};
