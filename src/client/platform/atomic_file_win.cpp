#include "platform/atomic_file.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace platform {
namespace {

constexpr int kNameAttempts = 16;

QString reasonOf(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                              : QStringLiteral("system error %1").arg(error);
  if (text) LocalFree(text);
  return reason;
}

FileWriteResult failure(const QString& path, const QString& reason, FileWriteCause cause = FileWriteCause::other) {
  return {QStringLiteral("cannot write %1: %2").arg(path, reason), cause};
}

// ERROR_DISK_QUOTA_EXCEEDED of the system's headers, which mingw-w64's lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

FileWriteCause causeOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return FileWriteCause::noSpace;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileWriteCause::denied;
    default:
      return FileWriteCause::other;
  }
}

FileWriteResult failure(const QString& path, DWORD error) {
  FileWriteResult result = failure(path, reasonOf(error), causeOf(error));
  result.systemWords = reasonOf(error);
  return result;
}

std::wstring nativeName(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

// The system's own limit on the reparse points one path lookup follows.
constexpr int kMaxLinks = 63;

// A symbolic link or a junction: an entry that leads elsewhere.
bool isLink(const QFileInfo& info) { return info.isSymLink() || info.isJunction(); }

// Where a path leads: the file at the end of its chain of links, and whether a
// link was followed to get there.
struct Walk {
  QString target;
  bool followedLink = false;
};

std::optional<Walk> walkPath(const QString& path) {
  QFileInfo info(path);
  bool followed = false;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    // A relative link is resolved against the real folder it lives in, as the
    // system does, not against the way the path reached it.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty()) info = QFileInfo(QDir(folder).filePath(info.fileName()));
    if (!info.isSymLink()) return Walk{info.absoluteFilePath(), followed};
    if (hop == kMaxLinks) break;
    const QString next = info.symLinkTarget();
    if (next.isEmpty()) return std::nullopt;
    info = QFileInfo(next);
    followed = true;
  }
  return std::nullopt;
}

// Whether the folder `folder` (which may not exist yet) can be made without
// making a folder that a link leads to: no missing folder on its way is a link
// to nothing (a link or junction whose target is gone, a drive not there), and
// where a link led to the file, its folder exists.
bool foldersMayBeMade(const QString& folder, bool followedLink) {
  if (followedLink && !QFileInfo(folder).isDir()) return false;
  for (QString at = QDir::cleanPath(folder); !at.isEmpty() && !QFileInfo::exists(at);) {
    // A link whose target does not exist is there, yet does not "exist".
    if (isLink(QFileInfo(at))) return false;
    const QString parent = QFileInfo(at).absolutePath();
    if (parent == at) break;
    at = parent;
  }
  return true;
}

// Deletes a file of this write; best effort, as on every failure path.
void dropFile(const std::wstring& name) { DeleteFileW(name.c_str()); }

// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 of the system's headers: the old file was
// moved to the backup name and the new one could not take its place.
constexpr DWORD kReplacementNotMovedOldMoved = 1177;

// Puts the content of `temp` in place of the file `target`. A file that is
// there already is replaced by the system's own replace, which keeps the old
// file's security (its access list and owner), attributes, creation time and
// further streams: a plain rename would give the new file the folder's
// inherited security and plain attributes. On a file system without access
// lists nothing is lost by that merge being skipped. The first failure's
// error; ERROR_SUCCESS on success.
DWORD putInPlace(const std::wstring& temp, const QString& targetPath) {
  const std::wstring target = nativeName(targetPath);
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // A new file. Write-through: the rename is on the disk when the call returns.
    return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? ERROR_SUCCESS
               : GetLastError();
  }
  // The old file goes to a backup name of the write's own form, so that it can
  // be put back when the replace stops half-way, and is removed after.
  const std::wstring backup = nativeName(temporaryNameBeside(targetPath));
  if (ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    dropFile(backup);
    // The replace cannot write through: the new file's data and the change of
    // names are flushed here (best effort; the data was flushed before).
    const HANDLE written = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (written != INVALID_HANDLE_VALUE) {
      FlushFileBuffers(written);
      CloseHandle(written);
    }
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  // Moved away and not replaced: the old file goes back under its name.
  if (error == kReplacementNotMovedOldMoved) MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  return error;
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
  const QString realBase = QFileInfo(base).canonicalFilePath();
  if (realBase.isEmpty()) return removed;
  for (const auto& folder : folders) {
    const QString clean = QDir::cleanPath(folder);
    QString relative;
    if (clean.compare(base, Qt::CaseInsensitive) != 0) {
      if (!clean.startsWith(base + QLatin1Char('/'), Qt::CaseInsensitive)) continue;
      relative = clean.mid(base.size() + 1);
    }
    // Below the root, no folder on the way may be a link or a junction, and
    // the folder must be the one the root's own real path names.
    bool real = true;
    QString at = base;
    for (const auto& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      at += QLatin1Char('/') + part;
      if (part == QLatin1String("..") || isLink(QFileInfo(at))) {
        real = false;
        break;
      }
    }
    const QString expected = relative.isEmpty() ? realBase : realBase + QLatin1Char('/') + relative;
    if (!real || QFileInfo(clean).canonicalFilePath().compare(expected, Qt::CaseInsensitive) != 0) continue;
    const QDir dir(clean);
    for (const auto& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      if (isLink(info) || info.isShortcut() || !info.isFile() || !isOwn(info.fileName())) continue;
      if (DeleteFileW(nativeName(info.absoluteFilePath()).c_str())) removed << clean + QLatin1Char('/') + info.fileName();
    }
  }
  return removed;
}

FileWriteResult writeFileAtomically(const QString& path, QByteArrayView bytes, const std::function<void()>& onPart) {
  const auto walk = walkPath(path);
  if (!walk) return failure(path, reasonOf(ERROR_CANT_RESOLVE_FILENAME));
  const QString& target = walk->target;
  const QString folder = QFileInfo(target).absolutePath();
  // A link to a folder that is not there: the system would not open the path,
  // and the write does not make the folder in its place.
  if (!foldersMayBeMade(folder, walk->followedLink)) return failure(path, ERROR_PATH_NOT_FOUND);
  if (!QDir().mkpath(folder)) return failure(path, QStringLiteral("its folder cannot be created"));

  std::wstring tempName;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    tempName = nativeName(temporaryNameBeside(target));
    file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return failure(path, GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) return failure(path, QStringLiteral("no temporary file could be created beside it"));

  DWORD error = ERROR_SUCCESS;
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  // With `onPart`, each part is flushed before it is told.
  const qsizetype part = onPart ? kWritePart : qsizetype(1) << 30;
  while (error == ERROR_SUCCESS && left > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<qsizetype>(left, part));
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      error = GetLastError();
    } else if (written == 0) {
      error = ERROR_WRITE_FAULT;
    } else {
      data += written;
      left -= written;
      if (onPart) {
        if (!FlushFileBuffers(file))
          error = GetLastError();
        else
          onPart();
      }
    }
  }
  // A full disk or an I/O error may show only here.
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  if (error == ERROR_SUCCESS) error = putInPlace(tempName, target);
  if (error != ERROR_SUCCESS) {
    dropFile(tempName);
    return failure(path, error);
  }
  return {};
}

}  // namespace platform
