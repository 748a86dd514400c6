#include "common/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <memory>

#include "common/app_path.h"
#include "l10n/reason_texts.h"
#include "platform/file_lock.h"

namespace {

// A hand-over holds a few links; anything longer is not one.
constexpr qsizetype kMaxHandOver = 64 * 1024;

// The second lock of a client without a window, beside the main one.
QString headlessLockPath(const QString& lockPath) {
  return QFileInfo(lockPath).dir().filePath(QStringLiteral("Norvale.headless.lock"));
}

}  // namespace

SingleInstanceLock& singleInstanceLock() {
  static SingleInstanceLock instance;
  return instance;
}

SingleInstanceLock::Acquisition SingleInstanceLock::acquire(Holder holder) {
  using Kind = Acquisition::Kind;
  if (held_) return {Kind::held, {}};
  const auto path = appPath().lockFilePath();
  const auto folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    return {Kind::unavailable, reason_texts::folderNotCreated(folder)};
  // The headless client's own lock comes first, so that whoever finds the
  // main lock held by it finds this one held too.
  if (holder == Holder::headless) {
    headlessFile_.setFileName(headlessLockPath(path));
    if (!headlessFile_.open(QIODevice::WriteOnly | QIODevice::Append))
      return {Kind::unavailable, QStringLiteral("%1: %2").arg(headlessFile_.fileName(), headlessFile_.errorString())};
    if (!platform::file_lock::tryLockExclusive(headlessFile_)) {
      headlessFile_.close();
      return {Kind::heldElsewhere, {}, true};
    }
  }
  file_.setFileName(path);
  // Append keeps an existing file as it is.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
    headlessFile_.close();
    return {Kind::unavailable, QStringLiteral("%1: %2").arg(path, file_.errorString())};
  }
  if (!platform::file_lock::tryLockExclusive(file_)) {
    file_.close();
    headlessFile_.close();
    return {Kind::heldElsewhere, {}, holder == Holder::window && headlessHolderRuns()};
  }
  held_ = true;
  return {Kind::held, {}};
}

bool SingleInstanceLock::headlessHolderRuns() {
  QFile probe(headlessLockPath(appPath().lockFilePath()));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  // Free: the holder has a window. The probe's lock goes with the file.
  return !platform::file_lock::tryLockExclusive(probe);
}

QString SingleInstanceLock::serverName() {
  const auto digest = QCryptographicHash::hash(appPath().lockFilePath().toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("norvale-") + QString::fromLatin1(digest.toHex().left(24));
}

bool SingleInstanceLock::listenForLinks() {
  if (!held_) return false;
  if (server_) return true;
  auto server = std::make_unique<QLocalServer>(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  const auto name = serverName();
  if (!server->listen(name)) {
    // A socket left by a client that crashed: the lock says no one serves it.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) return false;
  }
  connect(server.get(), &QLocalServer::newConnection, this, [this] {
    while (auto* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        if (socket->bytesAvailable() > kMaxHandOver) socket->abort();
      });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        const auto data = socket->readAll();
        socket->deleteLater();
        if (data.size() > kMaxHandOver) return;
        Q_EMIT showAsked();
        for (const auto& line : data.split('\n')) {
          const auto link = QString::fromUtf8(line).trimmed();
          if (!link.isEmpty()) Q_EMIT linkReceived(link);
        }
      });
    }
  });
  server_ = server.release();
  return true;
}

bool SingleInstanceLock::forwardLinks(const QStringList& links, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  QByteArray data;
  for (const auto& link : links) data += link.toUtf8() + '\n';
  // The running client may still be setting its server up.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(data);
      const bool written = data.isEmpty() || socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(100);
      return written;
    }
    QThread::msleep(50);
  }
  return false;
}
