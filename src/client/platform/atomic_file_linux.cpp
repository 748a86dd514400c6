#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace platform {
namespace {

constexpr int kNameAttempts = 16;

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

FileWriteResult failure(const QString& path, const QString& reason, FileWriteCause cause = FileWriteCause::other) {
  return {QStringLiteral("cannot write %1: %2").arg(path, reason), cause};
}

FileWriteCause causeOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return FileWriteCause::noSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileWriteCause::denied;
    default:
      return FileWriteCause::other;
  }
}

FileWriteResult failure(const QString& path, int error) {
  FileWriteResult result = failure(path, reasonOf(error), causeOf(error));
  result.systemWords = reasonOf(error);
  return result;
}

// Writes every byte, going on after short writes and interruptions; a failure
// sets `error`.
void writeAll(int fd, QByteArrayView bytes, int& error) {
  const char* data = bytes.data();
  auto left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return;
    }
    if (written == 0) {
      error = EIO;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Syncs the folder, so that a rename in it survives a crash. Some file systems
// cannot sync a folder; that is no failure.
int syncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  ::close(fd);
  return error;
}

// The system's own limit on the links one path lookup follows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// A path's components; "" and "." dropped.
void pushComponents(const QByteArray& path, std::deque<QByteArray>& pending) {
  std::vector<QByteArray> parts;
  for (const auto& part : path.split('/'))
    if (!part.isEmpty() && part != ".") parts.push_back(part);
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folder `path` names after its last component ("/" for the root).
QByteArray parentOf(const QByteArray& path) {
  const auto slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

}  // namespace

std::optional<QString> linkChainTarget(const QString& path) {
  QByteArray start = QFile::encodeName(path);
  if (!start.startsWith('/')) start = QFile::encodeName(QDir::currentPath()) + '/' + start;
  // The walk the system makes when it opens the path: component by component
  // from the root, each link's text read and resolved against the real folder
  // the link lives in, every link counted against the system's limit.
  std::deque<QByteArray> pending;
  pushComponents(start, pending);
  QByteArray resolved = "/";
  int links = 0;
  while (!pending.empty()) {
    const QByteArray name = pending.front();
    pending.pop_front();
    if (name == "..") {
      resolved = parentOf(resolved);
      continue;
    }
    const QByteArray candidate = joined(resolved, name);
    struct stat status {};
    if (::lstat(candidate.constData(), &status) != 0) {
      // The rest does not exist yet (the file to be created, maybe its
      // folders): it is taken as written.
      QByteArray rest = candidate;
      for (const auto& part : pending) rest = joined(rest, part);
      return QDir::cleanPath(QFile::decodeName(rest));
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = candidate;
      continue;
    }
    if (++links > kMaxLinks) return std::nullopt;
    QByteArray target(static_cast<qsizetype>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(candidate.constData(), target.data(), static_cast<std::size_t>(target.size()));
    if (length <= 0 || length >= target.size()) return std::nullopt;
    target.truncate(length);
    if (target.startsWith('/')) resolved = "/";
    pushComponents(target, pending);
  }
  return QFile::decodeName(resolved);
}

FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes) {
  const auto resolved = linkChainTarget(path);
  if (!resolved) return failure(path, ELOOP);
  const QString& target = *resolved;
  const QString folder = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) {
    const int error = errno;
    return failure(path, QStringLiteral("its folder cannot be created"), causeOf(error));
  }
  const QByteArray targetName = QFile::encodeName(target);

  // A replaced file keeps its permissions; a new one gets the usual ones less the umask.
  struct stat old {};
  const bool replacing = ::stat(targetName.constData(), &old) == 0;

  QByteArray tempName;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    tempName = targetName + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failure(path, errno);
  }
  if (fd < 0) return failure(path, QStringLiteral("no temporary file could be created beside it"));

  // Each step runs only while the ones before succeeded; the first failure's
  // error number is kept.
  int error = 0;
  const auto step = [&error](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
  };
  if (replacing) step(::fchmod(fd, old.st_mode & 07777) == 0);
  if (error == 0) writeAll(fd, bytes, error);
  // A full disk or an I/O error may show only here.
  if (error == 0) step(::fsync(fd) == 0);
  const bool closed = ::close(fd) == 0;
  if (error == 0) step(closed);
  if (error == 0) step(::rename(tempName.constData(), targetName.constData()) == 0);
  if (error != 0) {
    ::unlink(tempName.constData());
    return failure(path, error);
  }
  if (const int folderError = syncFolder(QFile::encodeName(folder)); folderError != 0)
    return failure(path,
                   QStringLiteral("the new content is in place but its folder could not be synced: ") +
                       reasonOf(folderError),
                   causeOf(folderError));
  return {};
}

}  // namespace platform
