#include "core/kernel_connection.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "common/print.h"
#include "core/result_line.h"
#include "core/socket_send.h"

namespace {

void reportDropped(const QString& why) {
  commonPrint().log(QStringLiteral("Dropped a kernel line: ") + why, LogLevel::warning);
}

// A line that cannot be read is logged (from whichever thread decodes it) and
// gives no result.
std::optional<ActionResult> decodeOrReport(const std::string& line) {
  try {
    return decodeResultLine(line);
  } catch (const std::exception& e) {
    reportDropped(QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

}  // namespace

KernelConnection::KernelConnection(QTcpSocket* socket, Handlers handlers, std::size_t maxLineBytes,
                                   QObject* parent)
    : QObject(parent),
      socket_(socket),
      handlers_(std::move(handlers)),
      decoder_(maxLineBytes, kWorkerLineBytes) {
  socket->setParent(this);
  // Requests and results are small lines: send each at once, never held back
  // waiting for the answer to an earlier one.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  connect(socket, &QTcpSocket::readyRead, this, &KernelConnection::readAvailable);
  connect(socket, &QTcpSocket::disconnected, this, &KernelConnection::streamEnded);
  // Bytes that arrived before the handlers were connected.
  if (socket->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &KernelConnection::readAvailable, Qt::QueuedConnection);
  if (socket->state() != QAbstractSocket::ConnectedState)
    QMetaObject::invokeMethod(this, &KernelConnection::streamEnded, Qt::QueuedConnection);
}

KernelConnection::~KernelConnection() {
  if (socket_) socket_->disconnect(this);
}

bool KernelConnection::isOpen() const {
  return !ended_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool KernelConnection::writeLine(std::string line, bool now) {
  if (!isOpen()) return false;
  line.push_back('\n');
  std::size_t sent = 0;
  if (now && socket_->bytesToWrite() == 0)
    sent = sendWithoutWaiting(socket_->socketDescriptor(), line.data(), line.size());
  if (sent == line.size()) return true;
  // The rest waits in the socket's buffer, which sends it at the next turn.
  const auto rest = static_cast<qint64>(line.size() - sent);
  return socket_->write(line.data() + sent, rest) == rest;
}

void KernelConnection::close() {
  if (!socket_) return;
  // Results already handed on still count; lines still being decoded and
  // anything not yet read are let go (with the end).
  reportEnd();
  socket_->disconnectFromHost();
  if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
}

quint16 KernelConnection::peerPort() const { return socket_ ? socket_->peerPort() : 0; }

void KernelConnection::readAvailable() {
  // A handler may close this connection; stop reading as soon as it has ended.
  qint64 budget = kReadPerTurn;
  while (!ended_ && socket_ && socket_->bytesAvailable() > 0) {
    // A long line keeps arriving while it is read: the window gets its turn.
    if (budget <= 0) {
      if (!readQueued_) {
        readQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              readQueued_ = false;
              readAvailable();
            },
            Qt::QueuedConnection);
      }
      return;
    }
    // Exactly what is buffered (at most 1 MiB): the socket hands its buffered
    // block over without a copy, and no 1 MiB buffer is made for a short line.
    const QByteArray chunk = socket_->read(std::min<qint64>(socket_->bytesAvailable(), qint64{1} << 20));
    budget -= chunk.size();
    handleItems(decoder_.feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size()))));
  }
  if (streamDone_) finishStream();
}

void KernelConnection::handleItems(std::vector<LineDecoder::Item> items) {
  for (auto& item : items) {
    if (ended_) return;
    if (item.dropped) {
      reportDropped(QString::fromLatin1(lineErrorText(item.error)));
      continue;
    }
    if (!item.pieces.empty()) {
      // Joined and checked with the decoding, on the worker.
      queueDecoding(QtConcurrent::run([pieces = std::move(item.pieces)]() mutable -> std::optional<ActionResult> {
        auto line = LineDecoder::completeLine(std::move(pieces));
        if (line.dropped) {
          reportDropped(QString::fromLatin1(lineErrorText(line.error)));
          return std::nullopt;
        }
        if (line.text.empty()) return std::nullopt;
        return decodeOrReport(line.text);
      }));
      continue;
    }
    handleLine(item.text);
  }
}

void KernelConnection::streamEnded() {
  streamDone_ = true;
  readAvailable();
}

void KernelConnection::finishStream() {
  if (ended_ || endHeld_) return;
  handleItems(decoder_.finish());
  // The end follows the results of every line that came before it.
  if (!queue_.empty()) {
    endHeld_ = true;
    return;
  }
  reportEnd();
}

void KernelConnection::handleLine(const std::string& line) {
  // Long lines come in pieces (above); a short one behind a long one is
  // decoded now and handed on after it.
  if (queue_.empty()) {
    if (auto result = decodeOrReport(line)) deliver(std::move(*result));
    return;
  }
  queue_.push_back(QtFuture::makeReadyFuture(decodeOrReport(line)));
}

void KernelConnection::queueDecoding(QFuture<std::optional<ActionResult>> decoding) {
  auto* watcher = new QFutureWatcher<std::optional<ActionResult>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    deliverDecoded();
  });
  watcher->setFuture(decoding);
  queue_.push_back(std::move(decoding));
}

void KernelConnection::deliverDecoded() {
  while (!ended_ && !queue_.empty() && queue_.front().isFinished()) {
    std::optional<ActionResult> result = queue_.front().takeResult();
    queue_.pop_front();
    if (result) deliver(std::move(*result));
  }
  if (endHeld_ && queue_.empty()) reportEnd();
}

void KernelConnection::deliver(ActionResult&& result) {
  try {
    if (handlers_.onResult) handlers_.onResult(std::move(result));
  } catch (const std::exception& e) {
    reportDropped(QString::fromUtf8(e.what()));
  }
}

void KernelConnection::reportEnd() {
  if (ended_) return;
  ended_ = true;
  endHeld_ = false;
  queue_.clear();
  decoder_.reset();
  if (handlers_.onEnded) handlers_.onEnded();
}
