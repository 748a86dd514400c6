#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

// writeAll in parts, each synced before `onPart` is told.
void writeInParts(int fd, QByteArrayView bytes, const std::function<void()>& onPart, int& error) {
  for (qsizetype at = 0; at < bytes.size() && error == 0; at += kWritePart) {
    writeAll(fd, bytes.sliced(at, std::min(kWritePart, bytes.size() - at)), error);
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (error == 0) onPart();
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

// One component of a path still to be walked, and whether a link's text
// named it (rather than the path the caller gave).
struct Component {
  QByteArray name;
  bool fromLink = false;
};

// A path's components; "" and "." dropped.
void pushComponents(const QByteArray& path, bool fromLink, std::deque<Component>& pending) {
  std::vector<Component> parts;
  for (const auto& part : path.split('/'))
    if (!part.isEmpty() && part != ".") parts.push_back({part, fromLink});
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

// Where a path leads, as the system walks it.
struct Walk {
  // The file the path finally names (it need not exist yet).
  QString target;
  // A folder on the way to it that does not exist was named by a link: the
  // system would not open the path, and no write may make that folder.
  bool missingFolderBehindLink = false;
};

// The walk the system makes when it opens `path`: component by component from
// the root, each link's text read and resolved against the real folder the link
// lives in, every link counted against the system's limit. None when the links
// loop or exceed that limit.
std::optional<Walk> walkPath(const QString& path) {
  QByteArray start = QFile::encodeName(path);
  if (!start.startsWith('/')) start = QFile::encodeName(QDir::currentPath()) + '/' + start;
  std::deque<Component> pending;
  pushComponents(start, false, pending);
  QByteArray resolved = "/";
  int links = 0;
  while (!pending.empty()) {
    const Component component = pending.front();
    pending.pop_front();
    if (component.name == "..") {
      resolved = parentOf(resolved);
      continue;
    }
    const QByteArray candidate = joined(resolved, component.name);
    struct stat status {};
    if (::lstat(candidate.constData(), &status) != 0) {
      // The rest does not exist yet (the file to be created, maybe its
      // folders): it is taken as written. The folders in it are this one and
      // every component after it but the last.
      Walk walk;
      walk.missingFolderBehindLink = !pending.empty() && component.fromLink;
      QByteArray rest = candidate;
      for (std::size_t i = 0; i < pending.size(); ++i) {
        if (i + 1 < pending.size() && pending[i].fromLink) walk.missingFolderBehindLink = true;
        rest = joined(rest, pending[i].name);
      }
      walk.target = QDir::cleanPath(QFile::decodeName(rest));
      return walk;
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = candidate;
      continue;
    }
    if (++links > kMaxLinks) return std::nullopt;
    QByteArray text(static_cast<qsizetype>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(candidate.constData(), text.data(), static_cast<std::size_t>(text.size()));
    if (length <= 0 || length >= text.size()) return std::nullopt;
    text.truncate(length);
    if (text.startsWith('/')) resolved = "/";
    pushComponents(text, true, pending);
  }
  return Walk{QFile::decodeName(resolved), false};
}

}  // namespace

std::optional<QString> linkChainTarget(const QString& path) {
  const auto walk = walkPath(path);
  if (!walk) return std::nullopt;
  return walk->target;
}

QStringList removeOwnFiles(const QString& root, const QStringList& folders,
                           const std::function<bool(const QString& name)>& isOwn) {
  QStringList removed;
  const QString base = QDir::cleanPath(root);
  // The root is the client's own wherever it lies; below it every folder is
  // opened without following a link, each from the one before, so that no
  // link, made before or during the clean-up, leads it elsewhere.
  const int rootFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return removed;
  for (const auto& folder : folders) {
    const QString clean = QDir::cleanPath(folder);
    QStringList parts;
    if (clean != base) {
      if (!clean.startsWith(base + QLatin1Char('/'))) continue;
      parts = clean.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    int fd = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& part : parts) {
      if (fd < 0) break;
      const int next = part == QLatin1String("..")
                           ? -1
                           : ::openat(fd, QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) continue;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    while (const dirent* entry = ::readdir(dir)) {
      const QString name = QFile::decodeName(entry->d_name);
      if (!isOwn(name)) continue;
      // A link, a folder or anything else by such a name is not the write's file.
      struct stat status {};
      if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
      if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) removed << clean + QLatin1Char('/') + name;
    }
    ::closedir(dir);
  }
  ::close(rootFd);
  return removed;
}

FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes, const std::function<void()>& onPart) {
  const auto walk = walkPath(path);
  if (!walk) return failure(path, ELOOP);
  // A link to a folder that is not there (a link to nothing, a drive not
  // mounted): the system would not open the path, and the write does not make
  // the folder in its place.
  if (walk->missingFolderBehindLink) return failure(path, ENOENT);
  const QString& target = walk->target;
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
    tempName = QFile::encodeName(temporaryNameBeside(target));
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
  if (error == 0) {
    if (onPart)
      writeInParts(fd, bytes, onPart, error);
    else
      writeAll(fd, bytes, error);
  }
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
